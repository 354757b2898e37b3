#pragma once
// Measuring SVG text from the font's own tables: advances and 'kern' pairs read at a 1000-pixel
// em without hinting, so that cached values are thousandths of the em whatever size is drawn
// and whatever screen the program runs on; and the guide that text follows along a path.
#include <QChar>
#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tarmin::report {

class TGPKerningText {
public:
    // One per thread: fonts and their caches are not shared between threads.
    static TGPKerningText &Instance();

    // Selects the face (weight as CSS weights, 400 regular) for `size` user units per em. The
    // cache of pairs is kept while face, weight and italic stay the same.
    void PrepareFont(const QString &family, int weight, bool italic, double size);
    // The advance of `first` when `second` follows (0 for the last character), spacing and
    // kerning scaled by their factors, in user units; -1 when the face has no metrics.
    double GetCellWidth(QChar first, QChar second, double spacingFactor, double kerningFactor);
    // The sum of the cell widths of the text; 0 for an empty text.
    double MeasureText(const QString &text, const QString &family, int weight, bool italic, double size, double spacingFactor,
                       double kerningFactor);

    // Thousandths of the em of the prepared face (for tests and layout).
    int Advance(QChar c);
    int KerningAmount(QChar first, QChar second);

private:
    struct Entry {
        int advance = 0;
        int kerning = 0;
    };
    bool lookUp(QChar first, QChar second, Entry &entry);

    std::unordered_map<uint32_t, Entry> FKerningList;
    QString FLastFont;
    int FLastWeight = -1;
    int FLastStyle = -1;
    double FFontSizeFactor = 0;
    QRawFont FRawFont;
};


// A guide for text along a path, flattened to a polyline. Positions on it are fractional point
// indices: k + f lies on the segment from point k to point k + 1 at fraction f.
class TGPPathText {
public:
    // Raises "Path is invalid" without a guide. Curves are cut in halves until they are
    // flat within 0.25.
    explicit TGPPathText(const QPainterPath *guide);

    const std::vector<QPointF> &Points() const { return FPoints; }
    // The position at `distance` along the guide from its start; -1 beyond its end or for a
    // guide of fewer than two points.
    double IndexAt(double distance) const;
    QPointF PointAt(double position) const;
    // The position after `position` whose point is at straight-line distance `width` from the
    // point at `position`; -1 when the guide ends first.
    double ChordEnd(double width, double position) const;
    // The length of guide from its start to `position`.
    double DistanceAt(double position) const;

private:
    bool onGuide(double position) const;

    std::vector<QPointF> FPoints;
};

} // namespace tarmin::report
