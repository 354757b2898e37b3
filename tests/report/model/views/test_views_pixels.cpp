// Frames, fills and shapes on images: where the pixels of the platform's rules land.
#include "views_support.h"

#include "common/rounding.h"

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

constexpr Color kRed = 0x0000FF;
constexpr Color kGreen = 0x00FF00;
constexpr Color kBlue = 0xFF0000;

class ViewPixels : public ::testing::Test {
protected:
    void SetUp() override { initViews(); }

    // A view at (10, 10) of 20 by 10 units with a green fill and a frame on all sides.
    static void framed(TqnvView &v, double width, int style = fsSolid)
    {
        v.SetBounds(10, 10, 20, 10);
        v.SetColor(kGreen);
        v.Frame()->SetTyp(ftLeft | ftRight | ftTop | ftBottom);
        v.Frame()->SetColor(kRed);
        v.Frame()->SetWidth(width);
        v.Frame()->SetStyle(style);
    }
};

} // namespace

// A one-unit frame: lines on FX/FX1 and FY/FY1 that close at every corner, the fill inside.
TEST_F(ViewPixels, ThinFrameClosesAndFillStaysInside)
{
    TqnvView v;
    framed(v, 1);
    const QImage img = drawObject(v, 50, 40);
    EXPECT_EQ(inkBounds(img), QRect(QPoint(10, 10), QPoint(30, 20)));
    for (int x = 10; x <= 30; ++x) {
        EXPECT_EQ(img.pixel(x, 10), px(kRed)) << x;
        EXPECT_EQ(img.pixel(x, 20), px(kRed)) << x;
    }
    for (int y = 10; y <= 20; ++y) {
        EXPECT_EQ(img.pixel(10, y), px(kRed)) << y;
        EXPECT_EQ(img.pixel(30, y), px(kRed)) << y;
    }
    EXPECT_EQ(countPixels(img, px(kGreen)), 19 * 9);
    EXPECT_EQ(countPixels(img, px(kGreen), QRect(QPoint(11, 11), QPoint(29, 19))), 19 * 9);
}

// Wide lines meet flush: a ring exactly three pixels thick with full corners, at scale 1 and
// as a one-unit frame at scale 3. (The fill, grown by Round(1.5) = 2, shows one pixel
// around such a ring, as it always has.)
TEST_F(ViewPixels, WideFrameIsAnEvenRing)
{
    struct Case {
        double width, scale;
    };
    for (const Case c : {Case{3, 1}, Case{1, 3}}) {
        TqnvView v;
        framed(v, c.width);
        const QImage img = drawObject(v, 120, 90, c.scale);
        const int x0 = roundToInt(10 * c.scale), y0 = roundToInt(10 * c.scale);
        const int x1 = roundToInt(30 * c.scale), y1 = roundToInt(20 * c.scale);
        const QRect outer(QPoint(x0 - 1, y0 - 1), QPoint(x1 + 1, y1 + 1));
        const QRect inner(QPoint(x0 + 2, y0 + 2), QPoint(x1 - 2, y1 - 2));
        EXPECT_EQ(colourBounds(img, px(kRed)), outer) << c.scale;
        EXPECT_EQ(countPixels(img, px(kRed)), outer.width() * outer.height() - inner.width() * inner.height()) << c.scale;
        EXPECT_EQ(countPixels(img, px(kGreen), inner), inner.width() * inner.height()) << c.scale;
    }
}

// The fill reaches under the middle of each frame side present: Round(w/2) to the left, so
// 3 units (Round(1.5) = 2) and 5 units (Round(2.5) = 2, ties to even) both start at FX - 2.
TEST_F(ViewPixels, FillGrowsUnderPresentSides)
{
    struct Case {
        double width;
        int typ;
        int left, right;
    };
    const Case cases[] = {
        {3, ftLeft, 8, 29},
        {5, ftLeft, 8, 29},
        {3, ftRight, 10, 31 + 1},
        {1, 0, 10, 29},
    };
    for (const Case &c : cases) {
        TqnvView v;
        v.SetBounds(10, 10, 20, 10);
        v.SetColor(kGreen);
        v.Frame()->SetTyp(c.typ);
        v.Frame()->SetColor(clNone); // the fill alone
        v.Frame()->SetWidth(c.width);
        const QImage img = drawObject(v, 50, 40);
        const QRect ink = inkBounds(img);
        EXPECT_EQ(ink.left(), c.left) << c.width << " " << c.typ;
        EXPECT_EQ(ink.right(), c.right) << c.width << " " << c.typ;
    }
}

// A drop shadow of 4 units keeps inside the object's area: the frame's right and bottom
// lines move 4 pixels in and the shadow fills the rest.
TEST_F(ViewPixels, DropShadowStaysInsideTheArea)
{
    TqnvView v;
    framed(v, 1);
    v.Frame()->SetDropShadow(true);
    v.Frame()->SetShadowColor(kBlue);
    const QImage img = drawObject(v, 50, 40);
    EXPECT_EQ(v.Drawn().FX1, 26);
    EXPECT_EQ(v.Drawn().FY1, 16);
    EXPECT_EQ(inkBounds(img), QRect(QPoint(10, 10), QPoint(29, 19)));
    EXPECT_EQ(img.pixel(26, 12), px(kRed));
    EXPECT_EQ(img.pixel(28, 15), px(kBlue));
    EXPECT_EQ(img.pixel(20, 18), px(kBlue));
    EXPECT_EQ(img.pixel(27, 12), px(clWhite)) << "the shadow starts one shadow width down";
}

// Cosmetic dashed lines: each of the cw parallel lines is one device pixel, so a hairline
// stays one pixel at scale 2 and a one-unit dotted frame is two at scale 2.
TEST_F(ViewPixels, DashedSidesAreCosmeticLines)
{
    struct Case {
        double width, scale;
        int style;
        int rows;
    };
    const Case cases[] = {
        {0.5, 2, fsDot, 1}, {1, 1, fsDot, 1}, {1, 2, fsDot, 2}, {1, 2, fsDash, 2}, {2, 2, fsDashDot, 4},
    };
    for (const Case &c : cases) {
        TqnvView v;
        framed(v, c.width, c.style);
        v.SetColor(clNone);
        const QImage img = drawObject(v, 120, 90, c.scale);
        // Rows of the top side that hold any frame ink.
        int rows = 0;
        for (int y = 0; y < v.Drawn().FY + 6; ++y)
            if (countPixels(img, px(kRed), QRect(v.Drawn().FX + 4, y, v.Drawn().FDX - 8, 1)) > 0)
                ++rows;
        EXPECT_EQ(rows, c.rows) << c.width << " " << c.scale << " " << c.style;
        // Dots, not a solid line.
        EXPECT_LT(countPixels(img, px(kRed), QRect(v.Drawn().FX + 4, v.Drawn().FY, v.Drawn().FDX - 8, 1)), v.Drawn().FDX - 8);
    }
}

// A double side: two lines cw from its place with nothing between them, the outer one
// lengthened and the inner one shortened at the corners.
TEST_F(ViewPixels, DoubleLines)
{
    TqnvView v;
    framed(v, 1, fsDouble);
    v.SetColor(clNone);
    const QImage img = drawObject(v, 50, 40);
    EXPECT_EQ(img.pixel(20, 9), px(kRed));
    EXPECT_EQ(img.pixel(20, 10), px(clWhite));
    EXPECT_EQ(img.pixel(20, 11), px(kRed));
    EXPECT_EQ(img.pixel(9, 15), px(kRed));
    EXPECT_EQ(img.pixel(11, 15), px(kRed));
    EXPECT_EQ(inkBounds(img), QRect(QPoint(9, 9), QPoint(31, 21)));
    EXPECT_EQ(img.pixel(11, 11), px(kRed)) << "the inner outline closes";
}

// A view without a fill of its own draws the default fill (nothing) and is left reading the
// shared default: drawing a page of memos must not make a fill for each.
TEST_F(ViewPixels, DrawingMakesNoFillOfItsOwn)
{
    const TqnvView unfilled;
    TqnvView v;
    v.SetBounds(10, 10, 20, 10);
    v.Frame()->SetTyp(0);
    EXPECT_TRUE(inkBounds(drawObject(v, 50, 40)).isNull());
    EXPECT_EQ(&v.FillValues(), &unfilled.FillValues());

    // One with its own colour still fills.
    v.SetColor(kGreen);
    EXPECT_EQ(countPixels(drawObject(v, 50, 40), px(kGreen)), 20 * 10);
    EXPECT_NE(&v.FillValues(), &unfilled.FillValues());
}

// Fills by their own rules.
TEST_F(ViewPixels, Fills)
{
    {
        // A clear brush without a colour draws nothing.
        TqnvBrushFill f;
        f.SetStyle(bsClear);
        QImage img = whiteImage(20, 20);
        PainterCanvas c(&img);
        f.Draw(c, 0, 0, 20, 20, 1, 1);
        EXPECT_TRUE(inkBounds(img).isNull());
    }
    {
        // A hatch over a colour: both show, end-exclusive.
        TqnvBrushFill f;
        f.SetBackColor(kGreen);
        f.SetForeColor(kRed);
        f.SetStyle(bsCross);
        QImage img = whiteImage(30, 30);
        PainterCanvas c(&img);
        f.Draw(c, 2, 3, 22, 23, 1, 1);
        EXPECT_EQ(inkBounds(img), QRect(QPoint(2, 3), QPoint(21, 22)));
        EXPECT_GT(countPixels(img, px(kRed)), 20);
        EXPECT_GT(countPixels(img, px(kGreen)), 200);
    }
    {
        // Centre gradient over 10 rows: steps 0..5, the edges in the start colour and rows 4
        // and 5 in the end colour (the last step paints both).
        TqnvGradientFill f;
        f.SetStartColor(0);
        f.SetEndColor(0xFFFFFF);
        f.SetGradientStyle(gsVertCenter);
        QImage img(4, 10, QImage::Format_RGB32);
        img.fill(Qt::red);
        PainterCanvas c(&img);
        f.Draw(c, 0, 0, 4, 10, 1, 1);
        EXPECT_EQ(img.pixel(1, 0), qRgb(0, 0, 0));
        EXPECT_EQ(img.pixel(1, 9), qRgb(0, 0, 0));
        EXPECT_EQ(img.pixel(1, 4), qRgb(255, 255, 255));
        EXPECT_EQ(img.pixel(1, 5), qRgb(255, 255, 255));
        EXPECT_EQ(img.pixel(1, 1), qRgb(51, 51, 51));
        // One row: no steps to spread over, the start colour rather than MulDiv's -1.
        QImage one(4, 1, QImage::Format_RGB32);
        one.fill(Qt::red);
        PainterCanvas c1(&one);
        f.SetStartColor(kGreen);
        f.Draw(c1, 0, 0, 4, 1, 1, 1);
        EXPECT_EQ(one.pixel(0, 0), px(kGreen));
    }
    {
        // Horizontal gradient: the first strip the start colour, the last the end colour.
        TqnvGradientFill f;
        f.SetStartColor(kRed);
        f.SetEndColor(kBlue);
        QImage img = whiteImage(256, 2);
        PainterCanvas c(&img);
        f.Draw(c, 0, 0, 256, 2, 1, 1);
        EXPECT_EQ(img.pixel(0, 0), px(kRed));
        EXPECT_EQ(img.pixel(255, 1), px(kBlue));
        EXPECT_EQ(f.GetColor(), 0x7F0080);
    }
    {
        // Glass: the top half blended halfway to white (black gives 128), the rest the colour.
        TqnvGlassFill f;
        f.SetGlassColor(0);
        f.SetBlend(0.5);
        EXPECT_EQ(f.BlendColor(), 0x808080);
        QImage img = whiteImage(10, 10);
        PainterCanvas c(&img);
        f.Draw(c, 0, 0, 10, 10, 1, 1);
        EXPECT_EQ(img.pixel(5, 2), qRgb(128, 128, 128));
        EXPECT_EQ(img.pixel(5, 7), qRgb(0, 0, 0));
        // The hatch colour darkens each channel on its own: no borrow into the next channel.
        f.SetBlend(0);
        EXPECT_EQ(f.HatchColor(), 0);
        f.SetGlassColor(0x10FF03);
        EXPECT_EQ(f.HatchColor(), 0x0AF900);
    }
}

// Each shape inside its pixel box (FX..FX1, FY..FY1), at a scale and an offset.
TEST_F(ViewPixels, ShapesAtScaleAndOffset)
{
    struct Case {
        int shape, rotation;
        QPoint probeInside;
    };
    const Case cases[] = {
        {skRectangle, 0, {0, 0}},  {skRoundRectangle, 0, {0, 0}}, {skEllipse, 0, {0, 0}},  {skTriangle, 0, {0, 10}},
        {skTriangle, 90, {-10, 0}}, {skTriangle, 180, {0, -10}},  {skTriangle, 270, {10, 0}}, {skDiamond, 0, {0, 0}},
    };
    for (const Case &c : cases) {
        TqnvShapeView s;
        s.SetBounds(10, 5, 30, 20);
        s.SetShape(c.shape);
        s.SetRotation(c.rotation);
        s.SetColor(kGreen);
        s.Frame()->SetWidth(0.5); // a one-pixel pen at scale 2
        const QImage img = drawObject(s, 100, 80, 2, 3, 4);
        EXPECT_EQ(s.Drawn().FX, 23);
        EXPECT_EQ(s.Drawn().FY, 14);
        EXPECT_EQ(s.Drawn().FX1, 83);
        EXPECT_EQ(s.Drawn().FY1, 54);
        const QRect ink = inkBounds(img);
        EXPECT_TRUE(QRect(QPoint(23, 14), QPoint(83, 54)).contains(ink)) << c.shape << " " << c.rotation;
        EXPECT_GE(ink.width(), 55) << c.shape << " " << c.rotation;
        EXPECT_GE(ink.height(), 35) << c.shape << " " << c.rotation;
        const QPoint centre(53 + c.probeInside.x(), 34 + c.probeInside.y());
        EXPECT_EQ(img.pixel(centre), px(kGreen)) << c.shape << " " << c.rotation;
    }
    // The outline of a rectangle takes FX1 and FY1 in (the box is FX1 + 1 wide).
    TqnvShapeView r;
    r.SetBounds(10, 5, 30, 20);
    const QImage img = drawObject(r, 100, 80);
    EXPECT_EQ(inkBounds(img), QRect(QPoint(10, 5), QPoint(40, 25)));
    // Diagonals: thick lines of the frame width.
    TqnvShapeView d;
    d.SetBounds(10, 10, 20, 20);
    d.SetShape(skDiagonal2);
    d.Frame()->SetWidth(3);
    const QImage diag = drawObject(d, 50, 50);
    EXPECT_EQ(diag.pixel(20, 19), px(0));
    EXPECT_EQ(diag.pixel(20, 21), px(0));
    EXPECT_EQ(diag.pixel(20, 23), px(clWhite));
}

// A hatch over a coloured shape: the hatch lines in the frame's colour and the shape's colour
// between them, never the canvas's white.
TEST_F(ViewPixels, AHatchedShapeKeepsItsColourBetweenTheLines)
{
    const struct {
        int shape;
        QRect inside;
    } cases[] = {{skRectangle, QRect(QPoint(13, 13), QPoint(47, 37))}, {skEllipse, QRect(QPoint(24, 20), QPoint(36, 30))}};
    for (const auto &c : cases) {
        TqnvShapeView s;
        s.SetBounds(10, 10, 40, 30);
        s.SetShape(c.shape);
        s.SetColor(kGreen);
        s.SetBrushStyle(bsDiagCross);
        const QImage img = drawObject(s, 60, 50);
        const int area = c.inside.width() * c.inside.height();
        EXPECT_EQ(countPixels(img, px(clWhite), c.inside), 0) << c.shape;
        EXPECT_GT(countPixels(img, px(kGreen), c.inside), area / 2) << c.shape;
        EXPECT_GT(countPixels(img, px(0), c.inside), area / 10) << c.shape;
    }
}

// A double outline draws the shape again inside, two frame widths in.
TEST_F(ViewPixels, DoubleShapeOutline)
{
    TqnvShapeView s;
    s.SetBounds(10, 10, 30, 20);
    s.Frame()->SetStyle(fsDouble);
    const QImage img = drawObject(s, 60, 50);
    for (int x : {10, 12})
        EXPECT_EQ(img.pixel(x, 20), px(0)) << x;
    EXPECT_EQ(img.pixel(11, 20), px(clWhite));
    EXPECT_EQ(s.Frame()->Style(), fsDouble);
    EXPECT_EQ(s.Left(), 10);
    EXPECT_EQ(s.Width(), 30);
}

// Selection marks: the side by scale, XOR so that a second pass takes them away.
TEST_F(ViewPixels, SelectionMarks)
{
    const std::pair<double, int> sides[] = {{0.69, 3}, {0.7, 5}, {1.7, 5}, {1.71, 7}};
    for (const auto &[scale, side] : sides)
        EXPECT_EQ(TqnvReportComponent::SelectionMarkSize(scale), side) << scale;

    TqnvView v;
    v.SetBounds(10, 10, 20, 20);
    QImage img = whiteImage(40, 40);
    img.fill(Qt::black);
    PainterCanvas canvas(&img);
    v.DrawSelectionMarks(canvas, 1, true);
    // Eight marks of 5 by 5 in white.
    EXPECT_EQ(countPixels(img, qRgb(255, 255, 255)), 8 * 25);
    EXPECT_EQ(img.pixel(8, 8), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(12, 12), qRgb(255, 255, 255));
    v.DrawSelectionMarks(canvas, 1, true);
    EXPECT_EQ(countPixels(img, qRgb(255, 255, 255)), 0);
    // Without a selection and out of the designer nothing is drawn.
    v.DrawSelectionMarks(canvas, 1, false);
    EXPECT_EQ(countPixels(img, qRgb(255, 255, 255)), 0);
}

// The preview's highlight: a hatch inside the object, one pixel in from its edges.
TEST_F(ViewPixels, PreviewHighlight)
{
    TqnvView v;
    v.SetBounds(10, 10, 20, 20);
    QImage img = whiteImage(40, 40);
    PainterCanvas canvas(&img);
    v.InteractiveDraw(canvas, 1, 1, 0, 0, true, kNoHighlightColor);
    const QRect ink = inkBounds(img);
    EXPECT_EQ(ink, QRect(QPoint(11, 11), QPoint(28, 28)));
    EXPECT_GT(countPixels(img, px(0xF0CAA6)), 100);
    EXPECT_FALSE(v.IsHighlighted());
}
