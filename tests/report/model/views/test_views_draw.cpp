// tarmin-report draw against its committed pictures, compared by ImageMagick.
#include "views_support.h"

#include "support/process.h"
#include "support/testenv.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::test;

namespace {

QString fixture(const char *name) { return dataPath(QStringLiteral("report/views/") + QLatin1String(name)); }

} // namespace

// The views fixture at scales 1 and 2 equals its golden picture pixel for pixel.
TEST(ViewsDraw, FixtureEqualsGolden)
{
    QTemporaryDir dir;
    for (const char *scale : {"1", "2"}) {
        const QString out = dir.filePath(QStringLiteral("views-%1.png").arg(QLatin1String(scale)));
        const ProcessResult draw = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("draw"), fixture("views.qv3"),
                                                                              QStringLiteral("--page"), QStringLiteral("1"),
                                                                              QStringLiteral("--scale"), QLatin1String(scale),
                                                                              QStringLiteral("--png"), out});
        ASSERT_EQ(draw.code, 0) << draw.errText().toStdString();
        const QString golden = fixture(scale[0] == '1' ? "views-1.png" : "views-2.png");
        const ProcessResult cmp = runProcess(QStringLiteral("/usr/bin/compare"),
                                             {QStringLiteral("-metric"), QStringLiteral("AE"), golden, out, QStringLiteral("null:")});
        EXPECT_EQ(cmp.errText().trimmed(), QStringLiteral("0")) << scale;
        EXPECT_EQ(cmp.code, 0) << scale;
    }
}

// The text an object puts out, as a vector export records it: one call per line, at the
// object's own origin (its gaps in), with the line's text.
TEST(ViewsDraw, AnObjectsTextOutputAsAVectorExportRecordsIt)
{
    const ProcessResult draw = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("draw"), fixture("views.qv3"), QStringLiteral("--object"),
                                                                          QStringLiteral("Sides"), QStringLiteral("--text")});
    ASSERT_EQ(draw.code, 0) << draw.errText().toStdString();
    const QString out = draw.outText();
    EXPECT_EQ(out.count(QLatin1String("ExtTextOutW")), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("Text: abc"))) << out.toStdString();
}

// At scale 2 the hairline frame (half a unit, dashed: a cosmetic pen) is one device pixel
// wide on every side, while a one-unit dotted frame is two lines of one pixel.
TEST(ViewsDraw, CosmeticFramesStayOnePixelAtScale2)
{
    const QImage img(fixture("views-2.png"));
    ASSERT_FALSE(img.isNull());
    const auto inkRows = [&img](int x0, int x1, int y0, int y1) {
        int rows = 0;
        for (int y = y0; y <= y1; ++y) {
            bool ink = false;
            for (int x = x0; x <= x1 && !ink; ++x)
                ink = img.pixel(x, y) != qRgb(255, 255, 255);
            rows += ink;
        }
        return rows;
    };
    const auto inkColumns = [&img](int x0, int x1, int y0, int y1) {
        int cols = 0;
        for (int x = x0; x <= x1; ++x) {
            bool ink = false;
            for (int y = y0; y <= y1 && !ink; ++y)
                ink = img.pixel(x, y) != qRgb(255, 255, 255);
            cols += ink;
        }
        return cols;
    };
    // "Hair": 8,160 224x8 units, so 16..464 by 320..336 pixels.
    EXPECT_EQ(inkRows(40, 440, 316, 326), 1);
    EXPECT_EQ(inkRows(40, 440, 330, 339), 1);
    EXPECT_EQ(inkColumns(12, 22, 324, 332), 1);
    EXPECT_EQ(inkColumns(458, 467, 324, 332), 1);
    // "Dotted": 152,8 40x24 units, one unit wide: two one-pixel lines.
    EXPECT_EQ(inkRows(320, 370, 12, 20), 2);
}

// Bad calls fail with a message and write nothing.
TEST(ViewsDraw, Errors)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("x.png"));
    struct Case {
        QStringList args;
        int code;
    };
    const Case cases[] = {
        {{QStringLiteral("draw"), fixture("views.qv3"), QStringLiteral("--page"), QStringLiteral("2"), QStringLiteral("--png"), out}, 1},
        {{QStringLiteral("draw"), fixture("views.qv3"), QStringLiteral("--scale"), QStringLiteral("0"), QStringLiteral("--png"), out}, 2},
        {{QStringLiteral("draw"), fixture("views.qv3")}, 2},
        {{QStringLiteral("draw"), fixture("missing.qv3"), QStringLiteral("--png"), out}, 1},
    };
    for (const Case &c : cases) {
        const ProcessResult r = runBuilt(QStringLiteral("tarmin-report"), c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_FALSE(QFile::exists(out));
    }
}
