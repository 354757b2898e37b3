// Text measuring from the font's tables: DejaVu Sans at a 1000-unit em, advances and 'kern'
// pairs against the face's own hmtx and 'kern' tables read here byte by byte.
#include "report/graphics/svg/svgkerningtext.h"

#include "common/rounding.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QRawFont>

#include "common/exception.h"

#include <cmath>

using namespace tarmin::report;
using tarmin::roundToInt;

namespace {

const QString kFace = QStringLiteral("DejaVu Sans");

int be16(const QByteArray &t, qsizetype at) { return (uint8_t(t[at]) << 8) | uint8_t(t[at + 1]); }

QRawFont rawFace()
{
    QFont font(kFace);
    font.setPixelSize(1000);
    font.setHintingPreference(QFont::PreferNoHinting);
    return QRawFont::fromFont(font);
}

quint32 glyphOf(const QRawFont &f, QChar c) { return f.glyphIndexesForString(QString(c)).value(0); }

// The advance of the glyph in the face's hmtx table, in thousandths of the em.
int tableAdvance(const QRawFont &f, QChar c)
{
    const QByteArray hhea = f.fontTable("hhea"), hmtx = f.fontTable("hmtx");
    const int metrics = be16(hhea, 34);
    const int glyph = std::min<int>(int(glyphOf(f, c)), metrics - 1);
    return roundToInt(be16(hmtx, glyph * 4) * 1000.0 / f.unitsPerEm());
}

// The pair's value in the first format-0 subtable of the face's 'kern' table, in thousandths.
int tableKerning(const QRawFont &f, QChar a, QChar b)
{
    const QByteArray kern = f.fontTable("kern");
    if (kern.size() < 18 || be16(kern, 2) < 1 || (be16(kern, 8) >> 8) != 0)
        return 0;
    const int pairs = be16(kern, 10);
    const quint32 left = glyphOf(f, a), right = glyphOf(f, b);
    for (int i = 0; i < pairs; ++i) {
        const qsizetype at = 18 + qsizetype(i) * 6;
        if (at + 6 > kern.size())
            break;
        if (quint32(be16(kern, at)) == left && quint32(be16(kern, at + 2)) == right)
            return roundToInt(int16_t(be16(kern, at + 4)) * 1000.0 / f.unitsPerEm());
    }
    return 0;
}

} // namespace

TEST(SvgTextKerning, AdvancesAndPairsAreTheFaceTables)
{
    const QRawFont face = rawFace();
    ASSERT_TRUE(face.isValid());
    ASSERT_EQ(face.familyName(), kFace) << "DejaVu Sans is not installed";
    ASSERT_FALSE(face.fontTable("kern").isEmpty());
    TGPKerningText &k = TGPKerningText::Instance();
    k.PrepareFont(kFace, 400, false, 1000);
    for (QChar c : QStringLiteral("AVTo.,W iy")) {
        EXPECT_EQ(k.Advance(c), tableAdvance(face, c)) << QString(c).toStdString();
    }
    EXPECT_EQ(k.Advance(QLatin1Char('A')), 684);
    for (const char *pair : {"AV", "To", "Ty", "AA", "VA", "W."}) {
        const QChar a = QLatin1Char(pair[0]), b = QLatin1Char(pair[1]);
        EXPECT_EQ(k.KerningAmount(a, b), tableKerning(face, a, b)) << pair;
    }
    EXPECT_LT(k.KerningAmount(QLatin1Char('A'), QLatin1Char('V')), 0);
}

TEST(SvgTextKerning, MeasuringSumsKernedCellsScaledToTheSize)
{
    TGPKerningText &k = TGPKerningText::Instance();
    const double a = k.MeasureText(QStringLiteral("A"), kFace, 400, false, 20, 1, 1);
    const double v = k.MeasureText(QStringLiteral("V"), kFace, 400, false, 20, 1, 1);
    const double av = k.MeasureText(QStringLiteral("AV"), kFace, 400, false, 20, 1, 1);
    EXPECT_LT(av, a + v);
    EXPECT_NEAR(a, 684 * 0.02, 1e-9);
    const int kern = k.KerningAmount(QLatin1Char('A'), QLatin1Char('V'));
    EXPECT_NEAR(av, a + v + kern * 0.02, 1e-9);
    // The factors scale spacing and kerning apart: kerning off gives the plain sum.
    EXPECT_NEAR(k.MeasureText(QStringLiteral("AV"), kFace, 400, false, 20, 1, 0), a + v, 1e-9);
    EXPECT_NEAR(k.MeasureText(QStringLiteral("AV"), kFace, 400, false, 20, 2, 1), 2 * (a + v) + kern * 0.02, 1e-9);
    EXPECT_EQ(k.MeasureText(QString(), kFace, 400, false, 20, 1, 1), 0);
    // A bold face is measured apart from the regular one.
    EXPECT_GT(k.MeasureText(QStringLiteral("A"), kFace, 700, false, 20, 1, 1), a);
}

TEST(SvgTextGuide, PositionsOnABentGuide)
{
    QPainterPath guide(QPointF(0, 0));
    guide.lineTo(3, 4);
    guide.lineTo(3, 10);
    const TGPPathText text(&guide);
    EXPECT_NEAR(text.IndexAt(6), 1 + 1.0 / 6, 1e-12);
    EXPECT_NEAR(text.ChordEnd(6, 0), 1 + (std::sqrt(27.0) - 4) / 6, 1e-12);
    EXPECT_NEAR(text.DistanceAt(1.5), 8, 1e-12);
    EXPECT_EQ(text.IndexAt(11.5), -1);
    EXPECT_EQ(text.ChordEnd(20, 0), -1);
    EXPECT_NEAR(text.ChordEnd(2.5, 0), 0.5, 1e-12);
    EXPECT_EQ(text.PointAt(2), QPointF(0, 0));
    EXPECT_EQ(text.PointAt(1.5), QPointF(3, 7));
    try {
        TGPPathText none(nullptr);
        FAIL();
    } catch (const tarmin::Exception &e) {
        EXPECT_EQ(e.message(), "Path is invalid");
    }
}

TEST(SvgTextGuide, CurvesAreFlatWithinAQuarterUnit)
{
    QPainterPath guide(QPointF(0, 0));
    guide.cubicTo(0, 100, 100, 100, 100, 0);
    const TGPPathText text(&guide);
    ASSERT_GT(text.Points().size(), 8u);
    const QPainterPath exact = guide;
    for (size_t i = 0; i + 1 < text.Points().size(); ++i) {
        const QPointF mid = (text.Points()[i] + text.Points()[i + 1]) / 2;
        // The chord's midpoint stays near the curve: no point of the curve is far below it.
        double best = 1e9;
        for (int s = 0; s <= 2000; ++s)
            best = std::min(best, std::hypot(exact.pointAtPercent(s / 2000.0).x() - mid.x(), exact.pointAtPercent(s / 2000.0).y() - mid.y()));
        EXPECT_LE(best, 0.3) << i;
    }
    EXPECT_EQ(text.Points().back(), QPointF(100, 0));
}
