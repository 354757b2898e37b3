#pragma once
// Font faces at a given pixel size with integer advances per UTF-16 unit, as the report's
// text layout needs them: the font's design advance scaled to the em and rounded (ties to
// even), with no hinting, no kerning and no shaping, so that a text measures the same on
// every machine with the same font file. Faces are cached for the life of the program.
#include <QFont>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <array>
#include <memory>

namespace tarmin::report {

// Font style bits as the report stores them.
enum FontStyleBits : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// The family that stands in for a family the templates name and this system lacks ("Arial"
// is drawn with the metric-compatible "Liberation Sans"); other names come back unchanged.
QString substituteFontFamily(const QString &family);

// A QFont of the family (substituted) with the em height in pixels and the style bits,
// without hinting and kerning.
QFont makeReportFont(const QString &family, int pixelSize, int style);

class FontFaceData;

// One face of a family at one em height in pixels.
class FontFace {
public:
    FontFace(std::shared_ptr<FontFaceData> data, int pixelSize);
    ~FontFace();
    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;

    int pixelSize() const { return pixelSize_; }
    // Advance of one UTF-16 unit (a lone surrogate measures as the missing glyph).
    int advance(char16_t unit) const
    {
        // Asked for every character of every text: a unit seen before costs a lookup.
        const int16_t *page = pages_[unit / kPageSize].get();
        const int16_t known = page ? page[unit % kPageSize] : kUnknown;
        return known != kUnknown ? known : firstAdvance(unit);
    }
    // Advances of every unit of `text` into out[0..size): the first unit of a surrogate pair
    // gets the pair's advance, the second 0.
    void advances(QStringView text, int *out) const;
    // Sum of the advances of `text`.
    int width(QStringView text) const;
    // Distances from the top of the character cell to the baseline and from the baseline to
    // the bottom of the cell; their sum is the cell height.
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    int cellHeight() const { return ascent_ + descent_; }
    // The family that really draws (empty when no font file could be found).
    QString familyName() const;
    const QRawFont &rawFont() const;
    // Glyph of each unit of `text` (0 for the second unit of a surrogate pair).
    void glyphs(QStringView text, quint32 *out) const;
    // The ink of a glyph drawn with its origin on the baseline at (0, 0), in pixels (y grows
    // down); empty for a glyph without ink.
    QRectF inkBounds(quint32 glyph) const
    {
        if (glyph < kGlyphLimit) {
            const Ink *page = inkPages_[glyph / kPageSize].get();
            if (page && page[glyph % kPageSize].known)
                return page[glyph % kPageSize].bounds;
        }
        return firstInkBounds(glyph);
    }

private:
    int scaled(int designAdvance) const;
    int advanceOfCodePoint(char32_t cp) const;
    quint32 glyphOfUnits(const QChar *units, int count) const;
    quint32 glyphOfUnit(char16_t unit) const
    {
        const quint32 *page = glyphPages_[unit / kPageSize].get();
        const quint32 known = page ? page[unit % kPageSize] : kNoGlyphYet;
        return known != kNoGlyphYet ? known : firstGlyphOfUnit(unit);
    }
    // The lookups above when the unit or glyph is asked for the first time.
    int firstAdvance(char16_t unit) const;
    quint32 firstGlyphOfUnit(char16_t unit) const;
    QRectF firstInkBounds(quint32 glyph) const;

    std::shared_ptr<FontFaceData> data_;
    int pixelSize_;
    int ascent_ = 0;
    int descent_ = 0;
    mutable QRawFont raw_;
    // Each table of 16-bit indexes is made of this many pages, made on first use.
    static constexpr size_t kPages = 256;
    static constexpr size_t kPageSize = 0x10000 / kPages;
    // Glyph indexes of a font file are 16-bit; anything past them is asked each time.
    static constexpr quint32 kGlyphLimit = 1u << 16;
    static constexpr int16_t kUnknown = INT16_MIN;
    mutable std::array<std::unique_ptr<int16_t[]>, kPages> pages_;
    // A page of text draws thousands of glyphs of a few dozen units: each unit's glyph and
    // each glyph's ink are asked of the font once.
    static constexpr quint32 kNoGlyphYet = UINT32_MAX;
    mutable std::array<std::unique_ptr<quint32[]>, kPages> glyphPages_;
    struct Ink {
        QRectF bounds;
        bool known = false;
    };
    mutable std::array<std::unique_ptr<Ink[]>, kPages> inkPages_;
};

// The cached face of `family` (substituted) at `pixelSize` em pixels with the style bits
// (only bold and italic choose a face). The reference stays valid for the life of the program.
const FontFace &fontFace(const QString &family, int pixelSize, int style);

} // namespace tarmin::report
