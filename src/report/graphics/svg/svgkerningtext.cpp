#include "report/graphics/svg/svgkerningtext.h"

#include "common/rounding.h"

#include <QFont>

namespace tarmin::report {

namespace {

constexpr int kMetricsEm = 1000;

} // namespace

TGPKerningText &TGPKerningText::Instance()
{
    thread_local TGPKerningText instance;
    return instance;
}

void TGPKerningText::PrepareFont(const QString &family, int weight, bool italic, double size)
{
    FFontSizeFactor = size / kMetricsEm;
    if (family == FLastFont && weight == FLastWeight && int(italic) == FLastStyle && FRawFont.isValid())
        return;
    FLastFont = family;
    FLastWeight = weight;
    FLastStyle = int(italic);
    QFont font(family);
    font.setPixelSize(kMetricsEm);
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    FRawFont = QRawFont::fromFont(font);
    FKerningList.clear();
}

bool TGPKerningText::lookUp(QChar first, QChar second, Entry &entry)
{
    const uint32_t key = uint32_t(first.unicode()) << 16 | second.unicode();
    if (auto it = FKerningList.find(key); it != FKerningList.end()) {
        entry = it->second;
        return true;
    }
    if (!FRawFont.isValid())
        return false;
    const QList<quint32> glyphs = FRawFont.glyphIndexesForString(second.unicode() ? QString(first) + second : QString(first));
    if (glyphs.isEmpty())
        return false;
    const QList<QPointF> plain = FRawFont.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances);
    if (plain.isEmpty())
        return false;
    entry.advance = roundToInt(plain[0].x() + plain[0].y());
    entry.kerning = 0;
    if (glyphs.size() > 1) {
        // The font's kerning is what the engine applies between the two glyphs: the first
        // advance with pairs taken into account less the advance alone.
        const QList<QPointF> kerned = FRawFont.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
        if (!kerned.isEmpty())
            entry.kerning = roundToInt(kerned[0].x() - plain[0].x());
    }
    FKerningList.emplace(key, entry);
    return true;
}

double TGPKerningText::GetCellWidth(QChar first, QChar second, double spacingFactor, double kerningFactor)
{
    Entry entry;
    if (!lookUp(first, second, entry))
        return -1;
    return (entry.advance * spacingFactor + entry.kerning * kerningFactor) * FFontSizeFactor;
}

double TGPKerningText::MeasureText(const QString &text, const QString &family, int weight, bool italic, double size, double spacingFactor,
                                   double kerningFactor)
{
    if (text.isEmpty())
        return 0;
    PrepareFont(family, weight, italic, size);
    double width = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        width += GetCellWidth(text[i], i + 1 < text.size() ? text[i + 1] : QChar(0), spacingFactor, kerningFactor);
    return width;
}

int TGPKerningText::Advance(QChar c)
{
    Entry entry;
    return lookUp(c, QChar(0), entry) ? entry.advance : -1;
}

int TGPKerningText::KerningAmount(QChar first, QChar second)
{
    Entry entry;
    return lookUp(first, second, entry) ? entry.kerning : 0;
}

} // namespace tarmin::report
