// Text output on the canvas: placed by the top of the character cell, clipped to its box,
// recorded with its font and box, written into PDF as text beside closed frames; the vector
// recorder's records.
#include "report/canvas/fontmetrics.h"
#include "report/canvas/paintercanvas.h"
#include "report/canvas/recordingcanvas.h"
#include "report/canvas/vectorcanvas.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <QRawFont>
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

// A clipped text is cut at its box on every side it reaches past, and drawn whole when it fits.
TEST(CanvasText, ClippedTextStaysInItsBox)
{
    struct Case {
        const char *what;
        Rect box;
        bool whole;
    };
    // "Wg" at (20, 20) in a 30-pixel font: ink from about x 20 to 62 and y 26 to 54.
    const Case cases[] = {
        {"fits", {10, 10, 100, 70}, true},
        {"past the right", {10, 10, 40, 70}, false},
        {"past the bottom", {10, 10, 100, 40}, false},
        {"past the left", {30, 10, 100, 70}, false},
        {"past the top", {10, 35, 100, 70}, false},
    };
    const auto draw = [](int options, const Rect &box) {
        QImage img(120, 90, QImage::Format_RGB32);
        img.fill(Qt::white);
        PainterCanvas c(&img);
        c.setBkMode(BkMode::Transparent);
        c.setFont(arial(30, fsUnderline));
        c.extTextOut(20, 20, options, box, QStringLiteral("Wg"), {});
        c.painter()->end();
        return img;
    };
    const QImage free = draw(0, Rect());
    for (const Case &k : cases) {
        const QImage img = draw(etoClipped, k.box);
        int outside = 0, differing = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const bool in = x >= k.box.left && x < k.box.right && y >= k.box.top && y < k.box.bottom;
                outside += !in && img.pixel(x, y) != qRgb(255, 255, 255);
                differing += img.pixel(x, y) != free.pixel(x, y);
            }
        EXPECT_EQ(outside, 0) << k.what;
        EXPECT_EQ(differing == 0, k.whole) << k.what;
    }
}

// A face answers each unit's glyph and each glyph's ink as the font file does, the first time
// and from its caches alike; a pair of surrogates is one glyph, a lone surrogate the font's own.
TEST(CanvasText, FaceGlyphsAndInkAreTheFontsOwn)
{
    const QString texts[] = {
        QStringLiteral("Row 17 cell 4"),
        QStringLiteral("\u0416\u0443\u043a Wg"),
        QStringLiteral("a\U0001F600b"),
        QString(QChar(0xD83D)) + QStringLiteral("x"),
        QStringLiteral("x") + QChar(0xDE00),
        QStringLiteral("\u00e9\u0100\u4e2d"),
    };
    for (const int style : {0, int(fsBold)}) {
        const FontFace &face = fontFace(QStringLiteral("Arial"), 37, style);
        const QRawFont &raw = face.rawFont();
        ASSERT_TRUE(raw.isValid());
        for (int pass = 0; pass < 2; ++pass)
            for (const QString &text : texts) {
                std::vector<quint32> got(size_t(text.size()), 99);
                face.glyphs(text, got.data());
                for (qsizetype i = 0; i < text.size(); ++i) {
                    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
                    quint32 expected = 0;
                    int count = 1;
                    raw.glyphIndexesForChars(text.constData() + i, pair ? 2 : 1, &expected, &count);
                    EXPECT_EQ(got[size_t(i)], expected) << qPrintable(text) << " unit " << i << " pass " << pass;
                    EXPECT_EQ(face.inkBounds(expected), raw.boundingRect(expected)) << qPrintable(text) << " unit " << i;
                    if (pair) {
                        ++i;
                        EXPECT_EQ(got[size_t(i)], 0u);
                    }
                }
            }
    }
}

// Texts in turn on one canvas come out in their own fonts, as each would on a canvas of its own:
// the canvas keeps the last face and glyph run only while the font stays.
TEST(CanvasText, EachTextTakesItsOwnFontOnASharedCanvas)
{
    CanvasFont courier = arial(24);
    courier.name = QStringLiteral("Courier New");
    CanvasFont bold = arial(24, fsBold);
    CanvasFont larger = arial(30);
    const CanvasFont fonts[] = {arial(24), courier, bold, larger, arial(24)};
    const QString text = QStringLiteral("Wig 42");
    const auto fresh = [&text](const CanvasFont &f) {
        QImage img(160, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        PainterCanvas c(&img);
        c.setBkMode(BkMode::Transparent);
        c.setFont(f);
        c.textOut(2, 2, text);
        c.painter()->end();
        return img;
    };
    QImage shared(160, 40 * int(std::size(fonts)), QImage::Format_RGB32);
    shared.fill(Qt::white);
    {
        PainterCanvas c(&shared);
        c.setBkMode(BkMode::Transparent);
        for (size_t i = 0; i < std::size(fonts); ++i) {
            c.setFont(fonts[i]);
            c.textOut(2, 2 + 40 * int(i), text);
        }
    }
    for (size_t i = 0; i < std::size(fonts); ++i)
        EXPECT_EQ(shared.copy(0, 40 * int(i), 160, 40), fresh(fonts[i])) << "font " << i;
    EXPECT_NE(fresh(fonts[0]), fresh(fonts[1]));
    EXPECT_NE(fresh(fonts[0]), fresh(fonts[2]));
}

// Texts and figures take turns on one painter: each keeps its own colour.
TEST(CanvasText, TextsAndFiguresKeepTheirColours)
{
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        PainterCanvas c(&img);
        c.setBkMode(BkMode::Transparent);
        Pen red;
        red.color = 0x0000FF;
        red.width = 4;
        red.geometric = true;
        red.cap = PenCap::Square;
        c.setPen(red);
        c.moveTo(0, 2);
        c.lineTo(119, 2);
        CanvasFont blue = arial(30);
        blue.color = 0xFF0000;
        c.setFont(blue);
        c.textOut(10, 10, QStringLiteral("HH"));
        c.moveTo(0, 56);
        c.lineTo(119, 56);
        CanvasFont sameAsPen = arial(30);
        sameAsPen.color = 0x0000FF;
        c.setFont(sameAsPen);
        c.textOut(70, 10, QStringLiteral("H"));
    }
    EXPECT_EQ(img.pixel(60, 2), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(60, 56), qRgb(255, 0, 0));
    int blue = 0, red = 0;
    for (int y = 10; y < 46; ++y)
        for (int x = 0; x < 120; ++x) {
            const QRgb p = img.pixel(x, y);
            blue += x < 65 && qBlue(p) > 200 && qRed(p) < 60;
            red += x >= 65 && qRed(p) > 200 && qBlue(p) < 60;
        }
    EXPECT_GT(blue, 100);
    EXPECT_GT(red, 50);
}

// A closed frame in a PDF covers what its four square-capped sides did: the corners whole,
// nothing outside the half width, the inside clear.
TEST(CanvasText, PdfClosedFrameCoversItsSides)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("frame.pdf"));
    {
        // 100 x 60 pixels at 96 dots per inch.
        PdfCanvas c(pdf, QSizeF(100 * 25.4 / 96, 60 * 25.4 / 96), 96);
        Pen pen;
        pen.width = 6;
        pen.geometric = true;
        pen.cap = PenCap::Square;
        c.setPen(pen);
        c.frameRect({20, 20, 80, 40});
        EXPECT_TRUE(c.finish());
    }
    const QString prefix = dir.filePath(QStringLiteral("frame"));
    ASSERT_EQ(tarmin::test::runProcess(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-aa"), QStringLiteral("no"),
                                                                    QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-png"), pdf, prefix})
                  .code,
              0);
    const QImage page(prefix + QStringLiteral("-1.png"));
    ASSERT_FALSE(page.isNull());
    const auto dark = [&page](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
    for (const QPoint p : {QPoint(18, 18), QPoint(81, 18), QPoint(18, 41), QPoint(81, 41), QPoint(50, 20), QPoint(20, 30), QPoint(80, 30)})
        EXPECT_TRUE(dark(p.x(), p.y())) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(15, 15), QPoint(84, 44), QPoint(50, 30), QPoint(50, 14), QPoint(86, 30)})
        EXPECT_FALSE(dark(p.x(), p.y())) << p.x() << "," << p.y();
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

// A PDF canvas answers its resolution without asking the writer: it must be what the writer's
// device reports, whatever resolution was asked for and after a page of another size.
TEST(CanvasText, PdfResolutionIsTheWritersDevice)
{
    QTemporaryDir dir;
    for (int resolution : {72, 96, 300, 600, 1200}) {
        PdfCanvas c(dir.filePath(QStringLiteral("r.pdf")), QSizeF(100, 50), resolution);
        const QPaintDevice *device = c.painter()->device();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(c.ppiX(), device->logicalDpiX()) << resolution;
        EXPECT_EQ(c.ppiY(), device->logicalDpiY()) << resolution;
        ASSERT_TRUE(c.newPage(QSizeF(210, 297)));
        EXPECT_EQ(c.ppiY(), c.painter()->device()->logicalDpiY()) << resolution;
        EXPECT_TRUE(c.finish());
    }
}
