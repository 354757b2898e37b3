// Text measuring from the font's tables: DejaVu Sans at a 1000-unit em, advances and 'kern'
// pairs against what fontTools reads from the same font file.
#include "report/pictures/svg/svgkerningtext.h"

#include "common/exception.h"
#include "support/process.h"

#include <gtest/gtest.h>


#include <cmath>

using namespace tarmin::report;

namespace {

const QString kKernedFace = QStringLiteral("DejaVu Sans");

// The program's output; empty when it failed.
QString outputOf(const QString &program, const QStringList &args)
{
    const tarmin::test::ProcessResult r = tarmin::test::runProcess(program, args);
    return r.code == 0 ? r.outText() : QString();
}

} // namespace

TEST(SvgTextKerning, AdvancesAndPairsAreWhatFontToolsReads)
{
    const QString file = outputOf(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{file}"), kKernedFace});
    ASSERT_TRUE(file.endsWith(QLatin1String("DejaVuSans.ttf"))) << file.toStdString();
    const QString tables = outputOf(QStringLiteral(TARMIN_PYTHON), {QStringLiteral(TARMIN_FONT_TABLES), file});
    ASSERT_FALSE(tables.isEmpty()) << "fontTools did not read " << file.toStdString();
    TGPKerningText &k = TGPKerningText::Instance();
    k.PrepareFont(kKernedFace, 400, false, 1000);
    int advances = 0, pairs = 0;
    for (const QString &line : tables.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f[0] == QLatin1String("advance")) {
            const QChar c(f[1].toInt());
            EXPECT_EQ(k.Advance(c), f[2].toInt()) << line.toStdString();
            ++advances;
        } else {
            const QChar a(f[1].toInt()), b(f[2].toInt());
            EXPECT_EQ(k.KerningAmount(a, b), f[3].toInt()) << line.toStdString();
            ++pairs;
        }
    }
    EXPECT_GT(advances, 150);
    EXPECT_GT(pairs, 500);
    EXPECT_EQ(k.Advance(QLatin1Char('A')), 684);
    EXPECT_EQ(k.KerningAmount(QLatin1Char('A'), QLatin1Char('V')), -64);
    // A pair the table does not list is not kerned.
    EXPECT_EQ(k.KerningAmount(QLatin1Char('o'), QLatin1Char('o')), 0);
}

TEST(SvgTextKerning, MeasuringSumsKernedCellsScaledToTheSize)
{
    TGPKerningText &k = TGPKerningText::Instance();
    const double a = k.MeasureText(QStringLiteral("A"), kKernedFace, 400, false, 20, 1, 1);
    const double v = k.MeasureText(QStringLiteral("V"), kKernedFace, 400, false, 20, 1, 1);
    const double av = k.MeasureText(QStringLiteral("AV"), kKernedFace, 400, false, 20, 1, 1);
    EXPECT_LT(av, a + v);
    EXPECT_NEAR(a, 684 * 0.02, 1e-9);
    const int kern = k.KerningAmount(QLatin1Char('A'), QLatin1Char('V'));
    EXPECT_NEAR(av, a + v + kern * 0.02, 1e-9);
    // The factors scale spacing and kerning apart: kerning off gives the plain sum.
    EXPECT_NEAR(k.MeasureText(QStringLiteral("AV"), kKernedFace, 400, false, 20, 1, 0), a + v, 1e-9);
    EXPECT_NEAR(k.MeasureText(QStringLiteral("AV"), kKernedFace, 400, false, 20, 2, 1), 2 * (a + v) + kern * 0.02, 1e-9);
    EXPECT_EQ(k.MeasureText(QString(), kKernedFace, 400, false, 20, 1, 1), 0);
    // A bold face is measured apart from the regular one.
    EXPECT_GT(k.MeasureText(QStringLiteral("A"), kKernedFace, 700, false, 20, 1, 1), a);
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
    // The length of a path counts the step from one figure to the next.
    QPainterPath figures(QPointF(0, 0));
    figures.lineTo(10, 0);
    figures.moveTo(10, 10);
    figures.lineTo(20, 10);
    EXPECT_NEAR(TGPPathText::GetPathLength(figures), 30, 1e-12);
    EXPECT_EQ(TGPPathText::GetPathLength(QPainterPath()), 0);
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
