/*
 * Measures text from the advances stored in the font file, scaled linearly to the em height in
 * pixels. A request enters through fontFace, which finds or builds the size-independent data for a
 * family and its bold and italic bits, then the FontFace for one pixel size on top of it. That
 * face maps UTF-16 units to glyphs and glyphs to scaled advances, and keeps what it has worked out
 * in tables filled on demand. Both levels live in one process-wide cache that drops nothing.
 */
#include "report/canvas/fontmetrics.h"

#include "common/applicationondemand.h"
#include "common/rounding.h"

#include <QHash>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tarmin::report {

namespace {

struct Substitution {
    const char *name;
    const char *family;
};

constexpr Substitution kSubstitutions[] = {
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"Times New Roman", "Liberation Serif"},
    {"Tahoma", "DejaVu Sans"},
    {"MS Sans Serif", "DejaVu Sans"},
};

// Large enough for the design of any face; the faces are scaled from it per size.
constexpr int kDesignPixelSize = 1000;
// The em heights a face is kept for; bigger requests are clamped (no font is drawn larger).
constexpr int kMaxPixelSize = 32000;

// The slot of a 16-bit index (a UTF-16 unit, a glyph of a font file) in a table of pages made
// on first use, each filled with `unknown`.
template <typename T, size_t Pages>
T &slotOf(std::array<std::unique_ptr<T[]>, Pages> &pages, uint16_t index, T unknown)
{
    // Pages has to divide 65536 evenly, or the highest indexes would fall past the last page. With
    // 256 pages, index 0x0416 is slot 0x16 of page 4.
    constexpr size_t kPageSize = 0x10000 / Pages;
    std::unique_ptr<T[]> &page = pages[index / kPageSize];
    if (!page) {
        page.reset(new T[kPageSize]);
        std::fill_n(page.get(), kPageSize, unknown);
    }
    return page[index % kPageSize];
}

// Reading outside the table gives 0, so a missing or truncated table reads as zeros. The bytes 08
// 00 give 2048.
uint16_t be16(const QByteArray &t, qsizetype at)
{
    if (at < 0 || at + 2 > t.size())
        return 0;
    return uint16_t(uint8_t(t[at]) << 8 | uint8_t(t[at + 1]));
}

} // namespace

// The size-independent part of a face: its file's design advances and vertical extents.
class FontFaceData {
public:
    // A font that cannot be loaded keeps the field defaults: its measures come out as 0 and the
    // divisor unitsPerEm stays nonzero.
    explicit FontFaceData(const QFont &font)
    {
        raw = QRawFont::fromFont(font);
        if (!raw.isValid())
            return;
        const QByteArray head = raw.fontTable("head");
        const QByteArray hhea = raw.fontTable("hhea");
        const QByteArray hmtx = raw.fontTable("hmtx");
        const QByteArray os2 = raw.fontTable("OS/2");
        unitsPerEm = be16(head, 18);
        if (unitsPerEm == 0)
            unitsPerEm = 2048;
        const int metricCount = be16(hhea, 34);
        // An entry is four bytes, the advance and then a side bearing that is skipped. The size
        // check ends the loop early when the table is shorter than its count claims.
        for (int i = 0; i < metricCount && 4 * i + 2 <= hmtx.size(); ++i)
            designAdvances.push_back(be16(hmtx, 4 * i));
        // The platform measures the cell by the OS/2 table's Windows extents; fonts without
        // one fall back to the horizontal header's.
        if (os2.size() >= 78) {
            winAscent = be16(os2, 74);
            winDescent = be16(os2, 76);
        } else {
            // These two fields are signed, and the descender is normally negative, so it is
            // negated to match winDescent: 0xFE50 is read as -432 and kept as 432.
            winAscent = int16_t(be16(hhea, 4));
            winDescent = -int16_t(be16(hhea, 6));
        }
    }

    int designAdvance(quint32 glyph) const
    {
        if (designAdvances.empty())
            return 0;
        // Glyphs past the metric count share the last advance, as the font format says.
        return glyph < designAdvances.size() ? designAdvances[glyph] : designAdvances.back();
    }

    QRawFont raw;
    int unitsPerEm = 2048;
    int winAscent = 0;
    int winDescent = 0;
    std::vector<uint16_t> designAdvances;
};

QString substituteFontFamily(const QString &family)
{
    for (const Substitution &s : kSubstitutions)
        if (family.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(s.family);
    return family;
}

// Kerning and hinting are off because the measures here add up single advances scaled linearly;
// either would make laid-out text differ from them. Without font merging, a character the family
// lacks is not taken from another font.
QFont makeReportFont(const QString &family, int pixelSize, int style)
{
    QFont f(substituteFontFamily(family));
    f.setPixelSize(std::clamp(pixelSize, 1, kMaxPixelSize));
    f.setBold(style & fsBold);
    f.setItalic(style & fsItalic);
    f.setUnderline(style & fsUnderline);
    f.setStrikeOut(style & fsStrikeOut);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    return f;
}

FontFace::FontFace(std::shared_ptr<FontFaceData> data, int pixelSize)
    : data_(std::move(data)), pixelSize_(pixelSize)
{
    ascent_ = roundToInt(double(data_->winAscent) * pixelSize_ / data_->unitsPerEm);
    descent_ = roundToInt(double(data_->winDescent) * pixelSize_ / data_->unitsPerEm);
}

FontFace::~FontFace() = default;

// Each advance is rounded by itself. At 13 pixels and 2048 units per em, 1139 units are 7.23, so
// 7; three of them measure 21, though their exact sum is 21.69.
int FontFace::scaled(int designAdvance) const
{
    return roundToInt(double(designAdvance) * pixelSize_ / data_->unitsPerEm);
}

QString FontFace::familyName() const
{
    return data_->raw.isValid() ? data_->raw.familyName() : QString();
}

const QRawFont &FontFace::rawFont() const
{
    // The sized copy is made on first request, since advances need only the design data. If the
    // face failed to load, the result stays an invalid font.
    if (!raw_.isValid() && data_->raw.isValid()) {
        raw_ = data_->raw;
        raw_.setPixelSize(pixelSize_);
    }
    return raw_;
}

int FontFace::advanceOfCodePoint(char32_t cp) const
{
    if (!data_->raw.isValid())
        return 0;
    QChar units[2];
    int n = 1;
    if (cp > 0xFFFF) {
        units[0] = QChar::highSurrogate(cp);
        units[1] = QChar::lowSurrogate(cp);
        n = 2;
    } else {
        units[0] = QChar(char16_t(cp));
    }
    quint32 glyph = 0;
    // Goes in as the room in the output and comes back as the number of glyphs found. On failure
    // glyph 0, the missing glyph, is measured instead.
    int glyphCount = 1;
    if (!data_->raw.glyphIndexesForChars(units, n, &glyph, &glyphCount) || glyphCount < 1)
        glyph = 0;
    return scaled(data_->designAdvance(glyph));
}

int FontFace::firstAdvance(char16_t unit) const
{
    int16_t &slot = slotOf(pages_, unit, kUnknown);
    if (slot == kUnknown) {
        // Surrogates alone have no glyph: they measure as the missing glyph.
        const char32_t cp = QChar::isSurrogate(unit) ? char32_t(0xFFFF) : char32_t(unit);
        // The clamp keeps the value within the 16-bit slot: an advance of 35200 pixels is kept as
        // 32767. Surrogate pairs bypass this table and its limit.
        slot = int16_t(std::clamp(advanceOfCodePoint(cp), 0, int(INT16_MAX)));
    }
    return slot;
}

// The caller provides room for one int per UTF-16 unit. A surrogate pair puts its whole advance on
// the first unit and 0 on the second, so indexes still match the text and the sum stays right.
void FontFace::advances(QStringView text, int *out) const
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out[i] = advanceOfCodePoint(QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            out[++i] = 0;
        } else {
            out[i] = advance(u);
        }
    }
}

int FontFace::width(QStringView text) const
{
    std::vector<int> a(size_t(text.size()));
    advances(text, a.data());
    int sum = 0;
    for (int v : a)
        sum += v;
    return sum;
}

quint32 FontFace::glyphOfUnits(const QChar *units, int count) const
{
    int glyphCount = 1;
    quint32 g = 0;
    if (!data_->raw.glyphIndexesForChars(units, count, &g, &glyphCount) || glyphCount < 1)
        return 0;
    return g;
}

quint32 FontFace::firstGlyphOfUnit(char16_t unit) const
{
    // kNoGlyphYet must differ from every lookup result, 0 included, or units without a glyph would
    // be looked up again each time.
    quint32 &slot = slotOf(glyphPages_, unit, kNoGlyphYet);
    if (slot == kNoGlyphYet) {
        const QChar c(unit);
        slot = glyphOfUnits(&c, 1);
    }
    return slot;
}

// Writes one entry per UTF-16 unit, like advances. The 0 after a pair's glyph only fills the
// second unit's place; the text tells it from a missing glyph.
void FontFace::glyphs(QStringView text, quint32 *out) const
{
    const qsizetype n = text.size();
    if (!data_->raw.isValid()) {
        std::fill_n(out, n, 0);
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out[i] = glyphOfUnits(text.data() + i, 2);
            out[++i] = 0;
        } else {
            out[i] = glyphOfUnit(u);
        }
    }
}

QRectF FontFace::firstInkBounds(quint32 glyph) const
{
    // The pages take 16-bit indexes, so glyphs from the limit on are measured afresh at each call.
    if (glyph >= kGlyphLimit)
        return rawFont().isValid() ? rawFont().boundingRect(glyph) : QRectF();
    Ink &slot = slotOf(inkPages_, uint16_t(glyph), Ink{});
    // A separate flag is needed because empty bounds are a valid result, as for a space.
    if (!slot.known) {
        slot.bounds = rawFont().isValid() ? rawFont().boundingRect(glyph) : QRectF();
        slot.known = true;
    }
    return slot.bounds;
}

namespace {

// The family is kept as requested, before substitution and with its case, so "Arial" and "arial"
// have separate entries for the same substitute.
struct FaceKey {
    QString family;
    int style;
    bool operator==(const FaceKey &o) const { return style == o.style && family == o.family; }
};

// The address can identify the face because the cache keeps its data alive and never replaces it.
struct SizeKey {
    const FontFaceData *face;
    int pixelSize;
    bool operator==(const SizeKey &o) const { return face == o.face && pixelSize == o.pixelSize; }
};

struct FaceKeyHash {
    size_t operator()(const FaceKey &k) const { return qHash(k.family) ^ size_t(k.style) * 0x9E3779B9u; }
};
struct SizeKeyHash {
    size_t operator()(const SizeKey &k) const { return std::hash<const void *>()(k.face) ^ size_t(k.pixelSize) * 0x9E3779B9u; }
};

// The mutex guards both maps. Faces are held by pointer, so they stay where they are when a map
// grows.
struct FaceCache {
    std::mutex mutex;
    std::unordered_map<FaceKey, std::shared_ptr<FontFaceData>, FaceKeyHash> faces;
    std::unordered_map<SizeKey, std::unique_ptr<FontFace>, SizeKeyHash> sizes;
};

FaceCache &faceCache()
{
    static FaceCache cache;
    return cache;
}

} // namespace

// The reference stays valid after the lock is released, since no entry is ever removed.
const FontFace &fontFace(const QString &family, int pixelSize, int style)
{
    FaceCache &c = faceCache();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Underline and strikeout do not change advances, so those styles share the plain face's data.
    const int faceStyle = style & (fsBold | fsItalic);
    std::shared_ptr<FontFaceData> &data = c.faces[FaceKey{family, faceStyle}];
    if (!data) {
        // A face comes from the window system's font database.
        ensureApplication();
        data = std::make_shared<FontFaceData>(makeReportFont(family, kDesignPixelSize, faceStyle));
    }
    // Clamped before the lookup, so sizes of 0 and below share the one-pixel face.
    const int size = std::clamp(pixelSize, 1, kMaxPixelSize);
    std::unique_ptr<FontFace> &face = c.sizes[SizeKey{data.get(), size}];
    if (!face)
        face = std::make_unique<FontFace>(data, size);
    return *face;
}

} // namespace tarmin::report
