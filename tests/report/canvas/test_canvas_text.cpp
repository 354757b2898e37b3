// Text output on the canvas: placed by the top of the character cell, recorded with its font
// and box, written into PDF as text; the vector recorder's records.
#include "report/canvas/fontmetrics.h"
#include "report/canvas/paintercanvas.h"
#include "report/canvas/recordingcanvas.h"
#include "report/canvas/vectorcanvas.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tarmin::report;

namespace {

// Rows of `img` with any dark pixel.
std::pair<int, int> inkRows(const QImage &img)
{
    int first = -1, last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

CanvasFont arial(int height, int style = 0)
{
    CanvasFont f;
    f.name = QStringLiteral("Arial");
    f.height = height;
    f.style = style;
    return f;
}

} // namespace

TEST(CanvasText, TheTopOfTheCellIsAtY)
{
    const FontFace &face = fontFace(QStringLiteral("Arial"), 40, 0);
    ASSERT_EQ(face.familyName(), QStringLiteral("Liberation Sans"));
    // Liberation Sans: 2048 units to the em, cell 1854 above and 434 below the baseline.
    EXPECT_EQ(face.ascent(), 36);
    EXPECT_EQ(face.descent(), 8);
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        PainterCanvas c(&img);
        c.setBkMode(BkMode::Transparent);
        c.setFont(arial(40));
        c.textOut(5, 10, QStringLiteral("HH"));
    }
    const auto [top, bottom] = inkRows(img);
    // Capitals stand on the baseline, 36 pixels below the top of the cell, and are about
    // 0.72 em high.
    EXPECT_EQ(bottom, 10 + 36 - 1);
    EXPECT_NEAR(top, 10 + 36 - 29, 1);
}

TEST(CanvasText, RotatedTextTurnsCounterClockwiseAboutItsStart)
{
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        PainterCanvas c(&img);
        c.setBkMode(BkMode::Transparent);
        CanvasFont f = arial(20);
        f.orientation = 900;
        c.setFont(f);
        c.textOut(20, 100, QStringLiteral("HHHH"));
    }
    // Going up from (20, 100): the cell lies to the right of x = 20, the text above y = 100.
    int minX = 1000, maxY = -1, minY = 1000;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                minX = std::min(minX, x);
                maxY = std::max(maxY, y);
                minY = std::min(minY, y);
            }
    EXPECT_GE(minX, 20);
    EXPECT_LT(maxY, 100);
    EXPECT_GT(100 - minY, 40) << "four capitals run upwards";
}

TEST(CanvasText, RecordingKeepsEveryCallAndPassesDrawingOn)
{
    QImage img(60, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    PainterCanvas painter(&img);
    RecordingCanvas rec(&painter);
    rec.setBrush({clBlack, BrushStyle::Solid});
    rec.fillRect({0, 0, 3, 3});
    rec.setFont(arial(12, fsBold));
    rec.extTextOut(4, 5, etoClipped, {0, 0, 50, 20}, QStringLiteral("Ab"), {7, 8});
    rec.textOut(1, 2, QStringLiteral("x"));
    ASSERT_EQ(rec.texts().size(), 2u);
    const RecordedText &t = rec.texts()[0];
    EXPECT_EQ(t.text, QStringLiteral("Ab"));
    EXPECT_EQ(t.x, 4);
    EXPECT_EQ(t.y, 5);
    EXPECT_EQ(t.options, int(etoClipped));
    EXPECT_EQ(t.box, (Rect{0, 0, 50, 20}));
    EXPECT_EQ(t.dx, (std::vector<int>{7, 8}));
    EXPECT_EQ(t.font, arial(12, fsBold));
    EXPECT_TRUE(rec.texts()[1].dx.empty());
    painter.painter()->end();
    EXPECT_EQ(img.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(3, 3), qRgb(255, 255, 255));

    RecordingCanvas alone;
    EXPECT_EQ(alone.deviceKind(), DeviceKind::Recording);
    alone.rectangle({0, 0, 5, 5});
    alone.textOut(0, 0, QStringLiteral("only kept"));
    EXPECT_EQ(alone.texts().size(), 1u);
}

TEST(CanvasText, PdfCarriesTheTextAndTheFigures)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("canvas.pdf"));
    {
        PdfCanvas c(pdf, QSizeF(100, 50), 96);
        EXPECT_TRUE(c.isPrinter());
        EXPECT_EQ(c.ppiY(), 96);
        c.setBrush({0x0000FF, BrushStyle::Solid});
        c.fillRect({10, 10, 60, 40});
        c.setBkMode(BkMode::Transparent);
        c.setFont(arial(20));
        c.textOut(80, 20, QString::fromUtf8("Привет world"));
        ASSERT_TRUE(c.newPage());
        c.textOut(10, 10, QStringLiteral("second"));
        EXPECT_TRUE(c.finish());
    }
    const tarmin::test::ProcessResult text = tarmin::test::runProcess(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_EQ(text.code, 0) << "pdftotext (poppler-utils) must be installed";
    const QString out = text.outText();
    EXPECT_TRUE(out.contains(QString::fromUtf8("Привет world"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("second")));

    const QString prefix = dir.filePath(QStringLiteral("page"));
    ASSERT_EQ(tarmin::test::runProcess(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"), QStringLiteral("1"),
                                                                    QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), pdf, prefix})
                  .code,
              0);
    QImage page(prefix + QStringLiteral("-1.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.pixelColor(30, 25), QColor(255, 0, 0));
    EXPECT_EQ(page.pixelColor(65, 25), QColor(255, 255, 255));
}

TEST(VectorCanvas, RecordsDumpAndEightBitText)
{
    TVectorCanvas vc;
    const int dx[] = {10, 12, 9};
    vc.ExtTextOutW(5, 6, 4, {1, 2, 3, 4}, u"abc", 3, dx);
    vc.ExtTextOutW(7, 8, 0, {0, 0, 0, 0}, u"q", 1, nullptr);
    const char cp1251[] = "\xCF\xF0\xE8"; // "При"
    vc.ExtTextOutA(0, 0, 0, {}, cp1251, 3, nullptr);
    ASSERT_EQ(vc.Count(), 3);
    EXPECT_EQ(vc.Items(0).TextLength(), 31);
    EXPECT_EQ(vc.Items(0).AsString(),
              QStringLiteral("ExtTextOutW\r\n  X, Y, Options: 5, 6, 4\r\n  Rect: 1 2 3 4\r\n  Text: abc\r\n  Dx: 10 12 9"));
    EXPECT_TRUE(vc.Items(1).FDx.empty());
    EXPECT_EQ(vc.Items(1).TextLength(), 0);
    EXPECT_TRUE(vc.Items(1).AsString().endsWith(QStringLiteral("Text: q\r\n  Dx:")));
    EXPECT_EQ(vc.Items(2).FStr, QString::fromUtf8("При"));
    EXPECT_TRUE(vc.Items(2).AsString().startsWith(QStringLiteral("ExtTextOutW\r\n")));
}
