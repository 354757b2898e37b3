#pragma once
// SVG text from the font's own tables: advances, 'kern' pairs and glyph outlines read at a
// 1000-pixel em without hinting, so that cached values are thousandths of the em whatever size
// is drawn and whatever screen the program runs on; and text laid along a guide path.
#include <QBrush>
#include <QChar>
#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;

namespace tarmin::report {

// Where the characters of a run start, in user units: entry i belongs to character i.
struct TTextOrigin {
    std::vector<double> X, Y, DX, DY;
};

// The face's line metrics as shares of the font height, as the text layout reads them: the
// height is ascent + descent; the internal leading is what the height exceeds the em by.
struct TSVGTextMetrics {
    double Ascent = 0;
    double Descent = 0;
    double InternalLeading = 0;
    double ExternalLeading = 0;
    double Height = 0;
};

class TGPKerningText {
public:
    // One per thread: fonts and their caches are not shared between threads.
    static TGPKerningText &Instance();

    // Selects the face (weight as CSS weights, 400 regular) for `size` user units per em. The
    // caches of a face are kept for as long as the thread lives (a bounded number of faces).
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
    // The outline of the character at a 1000-unit em with its baseline at y = 0; empty for a
    // character the face has no outline for.
    const QPainterPath &GlyphOutline(QChar c);
    // The face's cell ascent per unit of em (the baseline below the top of the em box).
    double CellAscent() const;
    // The line metrics of the face; false when the face has no table to read them from.
    bool TextMetrics(TSVGTextMetrics &metrics) const;

    // Adds the characters as outlines, the em box of the first at its origin (X[0] + DX[0],
    // Y[0] + DY[0]), the others by the origin lists or by kerned advance, and the bars of the
    // decorations whose paths are given. Returns 0 (no glyph can fail here).
    int AddToPath(QPainterPath &path, QPainterPath *underline, QPainterPath *lineThrough, QPainterPath *overline,
                  const QString &text, const QString &family, int weight, bool italic, double size, const TTextOrigin &origin,
                  double spacingFactor, double kerningFactor);
    // Fills the characters one by one with the brush, the em box of the first at `origin`.
    int AddToGraphics(QPainter &painter, const QString &text, const QString &family, int weight, bool italic, double size,
                      QPointF origin, const QBrush &brush, double spacingFactor, double kerningFactor);

    // The outline of a character with the top of its em box at `topLeft`, at the prepared size.
    QPainterPath PlacedGlyph(QChar c, QPointF topLeft);

private:
    struct Entry {
        int advance = 0;
        int kerning = 0;
    };
    struct Face {
        QRawFont raw;
        std::unordered_map<uint32_t, Entry> pairs;
        std::unordered_map<char16_t, QPainterPath> outlines;
        double cellAscent = 0;
        bool hasMetrics = false;
        TSVGTextMetrics metrics;
    };
    bool lookUp(QChar first, QChar second, Entry &entry);
    static std::unique_ptr<Face> loadFace(const QString &family, int weight, bool italic);

    std::unordered_map<QString, std::unique_ptr<Face>> faces_;
    Face *face_ = nullptr;
    QString FLastFont;
    int FLastWeight = -1;
    int FLastStyle = -1;
    double FFontSize = 0;
    double FFontSizeFactor = 0;
};


// A guide for text along a path, flattened to a polyline. Positions on it are fractional point
// indices: k + f lies on the segment from point k to point k + 1 at fraction f.
class TGPPathText {
public:
    // Raises "Path is invalid" without a guide. Curves are cut in halves until they are
    // flat within 0.25.
    explicit TGPPathText(const QPainterPath *guide);

    // The length of the path flattened within 2.5, the steps from one figure to the next
    // included; 0 for an empty path.
    static double GetPathLength(const QPainterPath &path);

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

    // Lays the characters along the guide from `indent` into `path`, each turned to the chord
    // its advance cuts from the guide, until one does not fit. Returns the length of guide
    // the placed characters cover (0 when none fits).
    double AddPathText(QPainterPath &path, const QString &text, double indent, const QString &family, int weight, bool italic,
                       double size, double spacingFactor, double kerningFactor);
    // Places one character at `position`; returns the position where it ends, or -1 when it
    // has no width or does not fit.
    double PlaceGlyph(QPainterPath &path, QChar c, QChar next, double position);

private:
    bool onGuide(double position) const;

    double FRotation = 1;
    std::vector<QPointF> FPoints;
    double FSize = 0;
    double FDistanceFactor = 1;
    double FKerningFactor = 1;
};

} // namespace tarmin::report
