// Pixel rules of the canvas on an image: what the platform's drawing would have set.
#include "common/rounding.h"
#include "report/canvas/paintercanvas.h"

#include <gtest/gtest.h>

#include <QPalette>
#include <climits>
#include <cmath>

using namespace tarmin;
using namespace tarmin::report;

namespace {

// QRgb is laid out as 0xAARRGGBB, and reading a pixel of a Format_RGB32 image gives alpha 0xFF, so
// whole values compare correctly only with that byte set.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

QImage whiteImage(int w = 40, int h = 40)
{
    // A new QImage holds uninitialised memory, so without the fill the ink counts would depend on
    // leftover bytes.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// The pixels of `img` that are not white, as a set of "x,y" for readable failures.
std::vector<QPoint> inked(const QImage &img)
{
    // Each pixel is visited once, so the list has no duplicates and its size is the number of
    // inked pixels.
    std::vector<QPoint> pts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != kWhite)
                pts.push_back(QPoint(x, y));
    return pts;
}

// Uniting with a null QRect gives the other rectangle, so the first point starts the box, and an
// empty list returns a null QRect. The two-point QRect constructor used in the expectations takes
// inclusive corners: its second point is the last inked pixel, not one past it.
QRect bounds(const std::vector<QPoint> &pts)
{
    QRect r;
    for (const QPoint &p : pts)
        r |= QRect(p, QSize(1, 1));
    return r;
}

// Leaves the width and the geometric flag at the defaults of Pen; a test that needs a scaling pen
// sets the flag itself.
Pen cosmeticPen(PenStyle style = PenStyle::Solid, Color c = clBlack)
{
    Pen p;
    p.color = c;
    p.style = style;
    return p;
}

} // namespace

TEST(CanvasPixels, FillsAndFiguresLeaveOutTheRightColumnAndBottomRow)
{
    QImage img = whiteImage();
    {
        // The canvas lives in an inner scope so that it is gone before the image is read, and
        // before the image is replaced for the next figure.
        PainterCanvas c(&img);
        c.setBrush({clBlack, BrushStyle::Solid});
        // The numbers are left, top, right and bottom, with the last two exclusive: columns 2 to 6
        // and rows 3 to 8, so 5 by 6 pixels.
        c.fillRect({2, 3, 7, 9});
    }
    EXPECT_EQ(bounds(inked(img)), QRect(QPoint(2, 3), QPoint(6, 8)));
    EXPECT_EQ(inked(img).size(), 5u * 6u);

    img = whiteImage();
    {
        PainterCanvas c(&img);
        c.setPen(cosmeticPen());
        c.setBrush({clWhite, BrushStyle::Clear});
        c.rectangle({2, 2, 10, 8});
    }
    const auto outline = inked(img);
    EXPECT_EQ(bounds(outline), QRect(QPoint(2, 2), QPoint(9, 7)));
    // The box is 8 wide and 6 high: two full rows of 8, plus two columns of 4 because the corners
    // are already counted. A filled box would give 48 instead of 24.
    EXPECT_EQ(outline.size(), 2u * 8u + 2u * 4u) << "a one-pixel outline, nothing inside";

    // Without a pen the figure's fill is one pixel smaller to the right and below.
    img = whiteImage();
    {
        PainterCanvas c(&img);
        c.setPen(cosmeticPen(PenStyle::Clear));
        c.setBrush({clBlack, BrushStyle::Solid});
        c.rectangle({2, 2, 10, 8});
    }
    // The right edge of 10 gives a last column of 8 here, against 9 for the same rectangle drawn
    // with a pen.
    EXPECT_EQ(bounds(inked(img)), QRect(QPoint(2, 2), QPoint(8, 6)));

    img = whiteImage();
    {
        PainterCanvas c(&img);
        c.setPen(cosmeticPen());
        c.setBrush({clBlack, BrushStyle::Solid});
        c.ellipse({4, 4, 14, 10});
        c.roundRect({20, 4, 30, 10}, 4, 4);
    }
    const auto figures = inked(img);
    std::vector<QPoint> oval, rounded;
    // Points that satisfy the predicate go to the first output, so `rounded` comes before `oval`.
    // Column 20 separates the figures because the ellipse ends before column 14.
    std::partition_copy(figures.begin(), figures.end(), std::back_inserter(rounded), std::back_inserter(oval),
                        [](QPoint p) { return p.x() >= 20; });
    EXPECT_EQ(bounds(oval), QRect(QPoint(4, 4), QPoint(13, 9)));
    EXPECT_EQ(bounds(rounded), QRect(QPoint(20, 4), QPoint(29, 9)));
}

TEST(CanvasPixels, CosmeticLinesLeaveOutTheirEndPoint)
{
    struct Case {
        QPoint from, to, lastIn, firstOut;
    };
    const Case cases[] = {
        {{0, 5}, {10, 5}, {9, 5}, {10, 5}},
        {{5, 0}, {5, 10}, {5, 9}, {5, 10}},
        {{10, 5}, {0, 5}, {1, 5}, {0, 5}},
        {{0, 0}, {6, 6}, {5, 5}, {6, 6}},
        {{5, 10}, {5, 0}, {5, 1}, {5, 0}},
        {{6, 6}, {0, 0}, {1, 1}, {0, 0}},
        {{0, 8}, {8, 0}, {1, 7}, {8, 0}},
    };
    for (const Case &k : cases) {
        QImage img = whiteImage();
        {
            PainterCanvas c(&img);
            c.setPen(cosmeticPen());
            c.moveTo(k.from.x(), k.from.y());
            c.lineTo(k.to.x(), k.to.y());
            // The position moves to the end point although that pixel is not painted, so a
            // following lineTo would start on it.
            EXPECT_EQ(c.penPos(), k.to);
        }
        EXPECT_EQ(img.pixel(k.from), kBlack) << k.from.x() << "," << k.from.y();
        EXPECT_EQ(img.pixel(k.lastIn), kBlack) << k.to.x() << "," << k.to.y();
        EXPECT_EQ(img.pixel(k.firstOut), kWhite) << k.to.x() << "," << k.to.y();
        // A one-pixel line inks one pixel per step along its longer axis: (0,0) to (6,6) gives 6,
        // not 7. The exact count also catches stray pixels elsewhere.
        EXPECT_EQ(inked(img).size(), size_t(std::max(std::abs(k.to.x() - k.from.x()), std::abs(k.to.y() - k.from.y()))));
    }
}

TEST(CanvasPixels, CosmeticPenStaysOnePixelWideUnderAScaledPainter)
{
    QImage img = whiteImage();
    {
        // Declared before the canvas that draws through it, so it is destroyed after it.
        QPainter painter(&img);
        painter.scale(2, 2);
        PainterCanvas c(&painter, DeviceKind::Screen);
        c.setPen(cosmeticPen());
        c.moveTo(1, 5);
        c.lineTo(11, 5);
        Pen wide = cosmeticPen();
        wide.geometric = true;
        wide.cap = PenCap::Flat;
        c.setPen(wide);
        c.moveTo(1, 10);
        c.lineTo(11, 10);
    }
    int cosmeticRows = 0, geometricRows = 0;
    for (int y = 0; y < img.height(); ++y) {
        // Column 10 is x = 5 before scaling, well inside both lines. They land near rows 10 and
        // 20, so row 15 tells them apart.
        const bool ink = img.pixel(10, y) != kWhite;
        if (ink && y < 15)
            ++cosmeticRows;
        if (ink && y >= 15)
            ++geometricRows;
    }
    EXPECT_EQ(cosmeticRows, 1);
    EXPECT_EQ(geometricRows, 2);
}

TEST(CanvasPixels, DashedStylesFollowThePlatformPatterns)
{
    struct Case {
        PenStyle style;
        const char *expected; // 1 = inked, from x = 0
    };
    // Run lengths in pixels, on then off: Dot 3, 3; Dash 18, 6; DashDot 9, 6, 3, 6; DashDotDot 9,
    // 3, 3, 3, 3, 3. The last three repeat after 24 pixels, so 30 columns show a full period and
    // the start of the next.
    const Case cases[] = {
        {PenStyle::Solid, "111111111111111111111111111111"},
        {PenStyle::Dot, "111000111000111000111000111000"},
        {PenStyle::Dash, "111111111111111111000000111111"},
        {PenStyle::DashDot, "111111111000000111000000111111"},
        {PenStyle::DashDotDot, "111111111000111000111000111111"},
        {PenStyle::Alternate, "101010101010101010101010101010"},
        {PenStyle::Clear, "000000000000000000000000000000"},
    };
    for (const Case &k : cases) {
        QImage img = whiteImage(40, 3);
        {
            PainterCanvas c(&img);
            c.setPen(cosmeticPen(k.style));
            c.moveTo(0, 1);
            // The end point is left out, so this covers columns 0 to 29, one for each character
            // compared.
            c.lineTo(30, 1);
        }
        QString got;
        for (int x = 0; x < 30; ++x)
            got += img.pixel(x, 1) != kWhite ? u'1' : u'0';
        EXPECT_EQ(got, QString::fromLatin1(k.expected)) << int(k.style);
    }
}

TEST(CanvasPixels, XorPenInvertsAndASecondPassRestores)
{
    QImage img = whiteImage(20, 5);
    img.fill(QColor(0, 255, 0));
    Pen p = cosmeticPen(PenStyle::Solid, 0x0000FF); // red
    p.mode = PenMode::Xor;
    auto drawOnce = [&] {
        PainterCanvas c(&img);
        EXPECT_TRUE(c.hasRasterOps());
        c.setPen(p);
        c.moveTo(0, 2);
        c.lineTo(10, 2);
    };
    drawOnce();
    EXPECT_EQ(img.pixel(5, 2), qRgb(255, 255, 0)) << "green XOR red is yellow, still opaque";
    EXPECT_EQ(img.pixel(5, 1), qRgb(0, 255, 0));
    // XOR with the same value twice cancels out: 0xFFFF00 XOR 0xFF0000 gives 0x00FF00 again.
    drawOnce();
    EXPECT_EQ(img.pixel(5, 2), qRgb(0, 255, 0));
}

TEST(CanvasPixels, ClipStackNarrowsAndRestores)
{
    QImage img = whiteImage(30, 30);
    {
        PainterCanvas c(&img);
        c.setBrush({clBlack, BrushStyle::Solid});
        c.saveClip();
        c.intersectClipRect({0, 0, 10, 10});
        c.saveClip();
        // Intersected with the outer 10 by 10 clip, this leaves columns and rows 5 to 9.
        c.intersectClipRect({5, 5, 20, 20});
        c.fillRect({0, 0, 30, 30});
        c.restoreClip();
        c.setBrushColor(0x0000FF);
        c.fillRect({0, 0, 30, 30});
        c.restoreClip();
        c.restoreClip(); // unmatched: nothing
        // Color keeps red in its lowest byte, so this is blue and the 0x0000FF above is red.
        c.setBrushColor(0xFF0000);
        c.fillRect({25, 25, 30, 30});
    }
    EXPECT_EQ(img.pixel(7, 7), qRgb(255, 0, 0)) << "the red fill of the outer clip covers the inner one";
    EXPECT_EQ(img.pixel(2, 2), qRgb(255, 0, 0));
    // This point is inside the second rectangle but outside the first, so ink here would mean the
    // clip was replaced rather than narrowed.
    EXPECT_EQ(img.pixel(12, 12), kWhite);
    EXPECT_EQ(img.pixel(27, 27), qRgb(0, 0, 255)) << "after the last restore nothing clips";

    img = whiteImage(30, 30);
    {
        // The red fill above hides what the inner clip let through, so the nested clip is drawn
        // alone here and its exact extent checked.
        PainterCanvas c(&img);
        c.setBrush({clBlack, BrushStyle::Solid});
        c.intersectClipRect({0, 0, 10, 10});
        c.intersectClipRect({5, 5, 20, 20});
        c.fillRect({0, 0, 30, 30});
    }
    EXPECT_EQ(bounds(inked(img)), QRect(QPoint(5, 5), QPoint(9, 9)));
}

TEST(CanvasPixels, HatchOverATransparentBackgroundKeepsWhatIsUnder)
{
    QImage img = whiteImage(16, 16);
    img.fill(QColor(0, 0, 255));
    {
        PainterCanvas c(&img);
        c.setBkMode(BkMode::Transparent);
        c.setBrush({0x0000FF, BrushStyle::Horizontal});
        c.fillRect({0, 0, 16, 16});
    }
    int red = 0, blue = 0, other = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb px = img.pixel(x, y);
            // The conditional yields one of the three counters itself, which is then incremented.
            // Any blended shade lands in `other`.
            ++(px == qRgb(255, 0, 0) ? red : px == qRgb(0, 0, 255) ? blue : other);
        }
    EXPECT_EQ(other, 0);
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, red) << "hatch lines only; the blue between them stays";

    img.fill(QColor(0, 0, 255));
    {
        PainterCanvas c(&img);
        c.setBkMode(BkMode::Opaque);
        c.setBkColor(clWhite);
        c.setBrush({0x0000FF, BrushStyle::Horizontal});
        c.fillRect({0, 0, 16, 16});
    }
    // The rows of the hatch lines are not assumed: if a line falls on one of these neighbouring
    // rows, the other is a gap.
    EXPECT_EQ(img.pixel(0, 1) == kWhite || img.pixel(0, 2) == kWhite, true) << "an opaque background paints the gaps";
}

TEST(CanvasPixels, StretchModesPickOrAveragePixels)
{
    QImage src(2, 2, QImage::Format_RGB32);
    src.setPixel(0, 0, kBlack);
    src.setPixel(1, 0, kWhite);
    src.setPixel(0, 1, kWhite);
    src.setPixel(1, 1, kBlack);
    QImage img = whiteImage(8, 8);
    {
        PainterCanvas c(&img);
        c.setStretchMode(StretchMode::ColorOnColor);
        // Each source pixel becomes a 2 by 2 block, so (1,1) comes from source (0,0), (2,1) from
        // (1,0) and (3,3) from (1,1).
        c.stretchDraw({0, 0, 4, 4}, src);
        c.setStretchMode(StretchMode::Halftone);
        // Four pixels shrink into one. Picking a single pixel would give grey 0 or 255, both
        // outside the range checked below; averaging two black and two white lands near the
        // middle.
        c.stretchDraw({6, 6, 7, 7}, src);
    }
    EXPECT_EQ(img.pixel(1, 1), kBlack);
    EXPECT_EQ(img.pixel(2, 1), kWhite);
    EXPECT_EQ(img.pixel(3, 3), kBlack);
    EXPECT_EQ(img.pixel(4, 4), kWhite) << "the destination's right column is left out";
    const int grey = qGray(img.pixel(6, 6));
    EXPECT_GT(grey, 40);
    EXPECT_LT(grey, 215);
}

TEST(CanvasColors, PlatformOrderSystemColoursAndNames)
{
    EXPECT_EQ(toQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(toQColor(0xF0CAA6), QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(fromQColor(QColor(0x30, 0xA7, 0xE0)), 0xE0A730);
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(1, 2, 3));
    pal.setColor(QPalette::Base, QColor(4, 5, 6));
    initSystemColors(pal);
    // Red 1, green 2 and blue 3 pack with blue highest, giving 0x030201.
    EXPECT_EQ(colorToRGB(clBtnFace), 0x030201);
    EXPECT_EQ(Color(-16777201), clBtnFace);
    EXPECT_EQ(toQColor(clWindow), QColor(4, 5, 6));
    EXPECT_EQ(colorToRGB(clSystemColor | 200), clBlack) << "an index past the table";
    // The system colours are shared state that the conversions read without a palette argument, so
    // the test colours are replaced here to keep them from later tests.
    initSystemColors(QPalette());
    EXPECT_EQ(colorFromName("clRed"), Color(0x0000FF));
    EXPECT_EQ(colorFromName("CLMONEYGREEN"), Color(0xC0DCC0));
    // A system colour's name gives the symbolic value, not the RGB it currently resolves to.
    EXPECT_EQ(colorFromName("clBtnFace"), clBtnFace);
    EXPECT_FALSE(colorFromName("clRedd").has_value());
}

TEST(CanvasNumbers, RoundTruncAndMulDiv)
{
    struct R {
        double v;
        int round, trunc;
    };
    // roundToInt takes halves to the even neighbour (0.5 to 0, 1.5 and 2.5 to 2), while truncToInt
    // drops the fraction towards zero. In both, NaN gives 0 and values beyond int stop at its
    // limits.
    const R cases[] = {{0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {-2.5, -2, -2}, {-1.5, -2, -1}, {83.333, 83, 83},
                       {6.667, 7, 6}, {std::nan(""), 0, 0}, {1e300, INT_MAX, INT_MAX}, {-1e300, INT_MIN, INT_MIN}};
    for (const R &r : cases) {
        EXPECT_EQ(roundToInt(r.v), r.round) << r.v;
        EXPECT_EQ(truncToInt(r.v), r.trunc) << r.v;
    }
    // Unlike roundToInt, mulDiv takes halves away from zero: 0.5 gives 1 and -0.5 gives -1.
    EXPECT_EQ(mulDiv(1, 1, 2), 1);
    EXPECT_EQ(mulDiv(-1, 1, 2), -1);
    EXPECT_EQ(mulDiv(3, 1, 2), 2);
    EXPECT_EQ(mulDiv(127, 255, 255), 127);
    // The quotient 3333333333 exceeds INT_MAX, so the expected value is -1. A zero divisor gives
    // -1 too, and so can a valid division, so callers cannot tell failure from the result alone.
    EXPECT_EQ(mulDiv(100000, 100000, 3), 3333333333LL > INT_MAX ? -1 : 0);
    EXPECT_EQ(mulDiv(5, 3, 0), -1);
    EXPECT_EQ(mulDiv(255, -100, 255), -100);
}
