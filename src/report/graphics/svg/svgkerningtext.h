#pragma once
// Measuring SVG text from the font's own tables: advances and 'kern' pairs read at a 1000-pixel
// em without hinting, so that cached values are thousandths of the em whatever size is drawn
// and whatever screen the program runs on.
#include <QChar>
#include <QRawFont>
#include <QString>

#include <cstdint>
#include <unordered_map>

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

} // namespace tarmin::report
