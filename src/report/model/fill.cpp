/*
 * Paints the three kinds of background fill into a pixel rectangle and writes their settings as
 * compact differences. MakeFill picks the class, the property tables expose its fields by name,
 * and Draw turns those fields into rectangles, ellipses and hatches on the canvas. The drawing
 * code rests on a few shared helpers: gradientStep works out colours, while fillSolid and
 * fillHatch paint and leave their brush selected on the canvas. Drawing changes no fill, but it
 * does change the canvas, so each Draw decides which brush the next drawing finds.
 */
#include "report/model/fill.h"

#include "common/rounding.h"
#include "report/model/diffattrs.h"

#include <algorithm>

namespace tarmin::report {

namespace {

// Same order as TqnvBrushStyle, so a name's position in the list is its numeric value; a new style
// has to go into both at the same place.
constexpr std::initializer_list<const char *> kBrushStyleNames = {"bsSolid",     "bsClear", "bsHorizontal", "bsVertical",
                                                                  "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"};

// The colour goes through colorToRGB before the shift, so a system colour is split by its real
// red, green and blue. Shift 0 gives red, 8 green and 16 blue, matching the layout rgb builds.
int channel(Color c, int shift) { return (colorToRGB(c) >> shift) & 0xFF; }
Color rgb(int r, int g, int b) { return Color((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }

// The style is a plain int that any setter call can fill, so a number outside the enum becomes
// Solid here. The cast further down works because both enums keep the same order.
BrushStyle canvasBrushStyle(int style)
{
    if (style < bsSolid || style > bsDiagCross)
        return BrushStyle::Solid;
    return BrushStyle(style);
}

// The brush stays selected afterwards; a caller that must hand the canvas back unchanged saves and
// restores it itself.
void fillSolid(Canvas &canvas, const Rect &r, Color c)
{
    canvas.setBrush({c, BrushStyle::Solid});
    canvas.fillRect(r);
}

// A hatch over what is there: the lines in the colour, nothing between them.
void fillHatch(Canvas &canvas, const Rect &r, Color c, BrushStyle style)
{
    // The background mode is put back at the end, but the brush is not. Transparent mode is what
    // keeps the gaps between the hatch lines from being painted over the fill below.
    const BkMode mode = canvas.bkMode();
    canvas.setBkMode(BkMode::Transparent);
    canvas.setBrush({c, style});
    canvas.fillRect(r);
    canvas.setBkMode(mode);
}

// Step n of N from start to end, per channel, truncated to a byte. A gradient too small to
// have steps (N of 0) shows its start colour rather than the -1 a zero divisor gives.
Color gradientStep(Color start, Color end, int n, int N)
{
    if (N == 0)
        return colorToRGB(start);
    int c[3];
    // The difference may be negative, and mulDiv keeps its sign. From a channel of 255 to one of
    // 0, step 127 of 255 gives 255 - 127 = 128.
    for (int i = 0; i < 3; ++i) {
        const int s = channel(start, 8 * i);
        c[i] = (s + mulDiv(n, channel(end, 8 * i) - s, N)) & 0xFF;
    }
    return rgb(c[0], c[1], c[2]);
}

} // namespace

// The default branch serves ftBrush as well as unknown numbers, so the caller gets a fill object
// for any Kind.
std::unique_ptr<TqnvCustomFill> MakeFill(int Kind)
{
    switch (Kind) {
    case ftGradient:
        return std::make_unique<TqnvGradientFill>();
    case ftGlass:
        return std::make_unique<TqnvGlassFill>();
    default:
        return std::make_unique<TqnvBrushFill>();
    }
}

// ---- TqnvBrushFill

const ClassInfo &TqnvBrushFill::staticClassInfo()
{
    using T = TqnvBrushFill;
    // The table is built once, on the first call. The last argument of each entry equals the
    // field's initial value in the class; keep the two in step, or a property left out because it
    // has its default comes back with another value.
    static const ClassInfo info = makeClassInfo<T, TqnvCustomFill>("TqnvBrushFill", [](PropertyTable<T> &t) {
        t.integer("BackColor", &T::BackColor, &T::SetBackColor, clNone).ofType("TColor")
            .integer("ForeColor", &T::ForeColor, &T::SetForeColor, 0).ofType("TColor")
            .enumeration("Style", "TBrushStyle", kBrushStyleNames, &T::Style, &T::SetStyle, bsSolid);
    });
    return info;
}

const ClassInfo &TqnvBrushFill::classInfo() const { return staticClassInfo(); }

// A null source or a fill of another class fails the cast and leaves this fill as it was.
void TqnvBrushFill::assign(const Persistent *Source)
{
    if (auto *s = dynamic_cast<const TqnvBrushFill *>(Source)) {
        FBackColor = s->FBackColor;
        FForeColor = s->FForeColor;
        FStyle = s->FStyle;
    }
}

// Paints in two layers, background first and hatch over it. The scale factors are not used, so the
// hatch does not grow with the zoom.
void TqnvBrushFill::Draw(Canvas &Canvas, int X, int Y, int X1, int Y1, double, double) const
{
    const Rect r{X, Y, X1, Y1};
    const BrushStyle style = canvasBrushStyle(FStyle);
    // With clNone nothing is painted here and what lies below stays visible, though a hatch may
    // still be drawn over it. The background is filled solid whatever the style, bsClear included.
    if (FBackColor != clNone)
        fillSolid(Canvas, r, FBackColor);
    // ForeColor matters for the six hatched styles alone; Solid and Clear have no lines to draw.
    if (style != BrushStyle::Solid && style != BrushStyle::Clear)
        fillHatch(Canvas, r, colorToRGB(FForeColor), style);
    // This brush is left on the canvas for whatever is drawn next, with white standing in for a
    // missing background colour.
    Canvas.setBrush({FBackColor == clNone ? clWhite : FBackColor, style});
}

// Against a brush fill, writes the attributes that differ. Against null or a fill of another class
// there is nothing to compare with, so all three are written. The key names are the property names
// from staticClassInfo and should change together with them.
QString TqnvBrushFill::Diff(const TqnvCustomFill *Other, const QString &Prefix) const
{
    static const TqnvBrushFill none;
    const auto *o = dynamic_cast<const TqnvBrushFill *>(Other);
    const bool all = !o;
    // Keeps the pointer valid; when `all` is set, the tests below stop before they read through
    // it.
    if (!o)
        o = &none;
    QString out;
    if (all || FBackColor != o->FBackColor)
        AddDiffAttr(out, DiffKey(Prefix, QLatin1String("BackColor")), QString::number(FBackColor));
    if (all || FForeColor != o->FForeColor)
        AddDiffAttr(out, DiffKey(Prefix, QLatin1String("ForeColor")), QString::number(FForeColor));
    if (all || FStyle != o->FStyle)
        AddDiffAttr(out, DiffKey(Prefix, QLatin1String("Style")), QString::number(FStyle));
    return out;
}

// ---- TqnvGradientFill

const ClassInfo &TqnvGradientFill::staticClassInfo()
{
    using T = TqnvGradientFill;
    // The colour defaults repeat the initial values of the fields, while GradientStyle is
    // registered without a default.
    static const ClassInfo info = makeClassInfo<T, TqnvCustomFill>("TqnvGradientFill", [](PropertyTable<T> &t) {
        t.integer("StartColor", &T::StartColor, &T::SetStartColor, clWhite).ofType("TColor")
            .integer("EndColor", &T::EndColor, &T::SetEndColor, 0).ofType("TColor")
            .enumeration("GradientStyle", "TqnvGradientStyle",
                         {"gsHorizontal", "gsVertical", "gsElliptic", "gsRectangle", "gsVertCenter", "gsHorizCenter"},
                         &T::GradientStyle, &T::SetGradientStyle);
    });
    return info;
}

const ClassInfo &TqnvGradientFill::classInfo() const { return staticClassInfo(); }

void TqnvGradientFill::assign(const Persistent *Source)
{
    if (auto *s = dynamic_cast<const TqnvGradientFill *>(Source)) {
        FStartColor = s->FStartColor;
        FEndColor = s->FEndColor;
        FGradientStyle = s->FGradientStyle;
    }
}

// White to black gives 255 - 127 = 128 in each channel, that is 0x808080.
int TqnvGradientFill::GetColor() const { return gradientStep(FStartColor, FEndColor, 127, 255); }

// Each style splits the rectangle into strips or nested shapes and asks gradientStep for the
// colour of each one. An unknown style paints nothing.
void TqnvGradientFill::Draw(Canvas &Canvas, int X, int Y, int X1, int Y1, double, double) const
{
    const int W = X1 - X;
    const int H = Y1 - Y;
    switch (FGradientStyle) {
    case gsHorizontal:
        // Strip n ends exactly where strip n + 1 begins, so rounding leaves neither gaps nor
        // overlaps, and the last one ends at X1. With W = 512 each strip is 2 pixels wide; with W
        // = 100 many have no width at all. The colour divides by 255, not 256, so that the last
        // strip gets the exact end colour.
        for (int n = 0; n < 256; ++n)
            fillSolid(Canvas, {X + mulDiv(n, W, 256), Y, X + mulDiv(n + 1, W, 256), Y1}, gradientStep(FStartColor, FEndColor, n, 255));
        break;
    case gsVertical:
        for (int n = 0; n < 256; ++n)
            fillSolid(Canvas, {X, Y + mulDiv(n, H, 256), X1, Y + mulDiv(n + 1, H, 256)}, gradientStep(FStartColor, FEndColor, n, 255));
        break;
    case gsElliptic: {
        // The ellipses start a quarter of the size outside the rectangle, which is enough for the
        // first one to cover the corners; the clip cuts off what sticks out. Each later ellipse is
        // smaller and paints over the middle of the one before, so they must run from the outside
        // in.
        Canvas.saveClip();
        Canvas.intersectClipRect({X, Y, X1, Y1});
        // Without a clear pen each of the 156 ellipses would get an outline in the canvas's
        // current pen.
        const Pen pen = Canvas.pen();
        Pen none;
        none.style = PenStyle::Clear;
        Canvas.setPen(none);
        // The way from the outer starting edge to the centre, a quarter plus a half of the size,
        // in 155 steps. W = 620 gives (155 + 310) / 155 = 3 pixels a step.
        const double sx = (W / 4.0 + W / 2.0) / 155;
        const double sy = (H / 4.0 + H / 2.0) / 155;
        for (int n = 0; n < 156; ++n) {
            const double k = n + 1;
            Canvas.setBrush({gradientStep(FStartColor, FEndColor, n, 155), BrushStyle::Solid});
            Canvas.ellipse({truncToInt(X - W / 4.0 + k * sx), truncToInt(Y - H / 4.0 + k * sy), truncToInt(X1 + W / 4.0 - k * sx),
                            truncToInt(Y1 + H / 4.0 - k * sy)});
        }
        Canvas.setPen(pen);
        Canvas.restoreClip();
        break;
    }
    case gsRectangle: {
        // Nested rectangles, each painted over the middle of the last. With W = 510 the step is 1,
        // so every rectangle is inset one more pixel on the left and on the right.
        const double sx = (W / 2.0) / 255;
        const double sy = (H / 2.0) / 255;
        for (int n = 0; n < 256; ++n) {
            const double k = n + 1;
            fillSolid(Canvas, {truncToInt(X + k * sx), truncToInt(Y + k * sy), truncToInt(X1 - k * sx), truncToInt(Y1 - k * sy)},
                      gradientStep(FStartColor, FEndColor, n, 255));
        }
        break;
    }
    case gsVertCenter: {
        // Rows are painted in pairs from the top and bottom edges towards the middle, which gets
        // the end colour. With H = 101, half is 50 and both rows of the last pair are row 50; with
        // H = 1, half is 0 and gradientStep returns the start colour.
        const int half = H / 2;
        for (int n = 0; n <= half; ++n) {
            const Color c = gradientStep(FStartColor, FEndColor, n, half);
            fillSolid(Canvas, {X, Y + n, X1, Y + n + 1}, c);
            fillSolid(Canvas, {X, Y + H - n - 1, X1, Y + H - n}, c);
        }
        break;
    }
    case gsHorizCenter: {
        // The same pairing with columns, from the left and right edges inwards.
        const int half = W / 2;
        for (int n = 0; n <= half; ++n) {
            const Color c = gradientStep(FStartColor, FEndColor, n, half);
            fillSolid(Canvas, {X + n, Y, X + n + 1, Y1}, c);
            fillSolid(Canvas, {X + W - n - 1, Y, X + W - n, Y1}, c);
        }
        break;
    }
    default:
        break;
    }
}

// Follows the brush fill's rule: single changes against another gradient, all three attributes
// against null or another class.
QString TqnvGradientFill::Diff(const TqnvCustomFill *Other, const QString &Prefix) const
{
    static const TqnvGradientFill none;
    const auto *o = dynamic_cast<const TqnvGradientFill *>(Other);
    const bool all = !o;
    if (!o)
        o = &none;
    QString out;
    if (all || FStartColor != o->FStartColor)
        AddDiffAttr(out, DiffKey(Prefix, QLatin1String("StartColor")), QString::number(FStartColor));
    if (all || FEndColor != o->FEndColor)
        AddDiffAttr(out, DiffKey(Prefix, QLatin1String("EndColor")), QString::number(FEndColor));
    if (all || FGradientStyle != o->FGradientStyle)
        AddDiffAttr(out, DiffKey(Prefix, QLatin1String("GradientStyle")), QString::number(FGradientStyle));
    return out;
}

// ---- TqnvGlassFill

const ClassInfo &TqnvGlassFill::staticClassInfo()
{
    using T = TqnvGlassFill;
    // Color takes its default from kDefaultColor, the constant that also initialises the field.
    // Blend is registered without a default.
    static const ClassInfo info = makeClassInfo<T, TqnvCustomFill>("TqnvGlassFill", [](PropertyTable<T> &t) {
        t.integer("Color", &T::Color, &T::SetGlassColor, kDefaultColor).ofType("TColor")
            .number("Blend", &T::Blend, &T::SetBlend)
            .boolean("Hatch", &T::Hatch, &T::SetHatch, false)
            .enumeration("Orientation", "TqnvFillOrientation", {"foVertical", "foHorizontal", "foVerticalMirror", "foHorizontalMirror"},
                         &T::Orientation, &T::SetOrientation, foHorizontal);
    });
    return info;
}

const ClassInfo &TqnvGlassFill::classInfo() const { return staticClassInfo(); }

void TqnvGlassFill::assign(const Persistent *Source)
{
    if (auto *s = dynamic_cast<const TqnvGlassFill *>(Source)) {
        FColor = s->FColor;
        FBlend = s->FBlend;
        FHatch = s->FHatch;
        FOrient = s->FOrient;
    }
}

// A Blend of 0 keeps the colour and 1 gives white; the cap at 255 holds larger values at white.
// The default grey has 128 per channel, so a Blend of 0.5 adds 63.5, rounded to 64, and gives 192,
// or 0xC0C0C0.
int TqnvGlassFill::BlendColor() const
{
    int c[3];
    for (int i = 0; i < 3; ++i) {
        const int v = channel(FColor, 8 * i);
        c[i] = std::min(255, v + roundToInt((255 - v) * FBlend));
    }
    return rgb(c[0], c[1], c[2]);
}

// Darkened per channel: subtracting 0x060606 from the whole number would borrow from the
// next channel wherever one is below 6 (black with no blend would become a system colour).
int TqnvGlassFill::HatchColor() const
{
    // Continuing that example, 192 - 6 = 186 per channel, or 0xBABABA.
    const int b = BlendColor();
    return rgb(std::max(0, channel(b, 0) - 6), std::max(0, channel(b, 8) - 6), std::max(0, channel(b, 16) - 6));
}

// Paints the whole area in the base colour, covers one half with the blend colour and may hatch
// both halves. With clNone none of this happens, the hatch included.
void TqnvGlassFill::Draw(Canvas &Canvas, int X, int Y, int X1, int Y1, double, double) const
{
    if (FColor == clNone)
        return;
    // Saved because the fill helpers leave their own brush behind; unlike the brush fill, this one
    // gives the canvas back its old brush.
    const Brush brush = Canvas.brush();
    const int W = X1 - X;
    const int H = Y1 - Y;
    fillSolid(Canvas, {X, Y, X1, Y1}, FColor);
    Rect half{X, Y, X1, Y1};
    // The half is measured from the right or bottom edge, so an odd pixel goes to the left or top
    // part. With W = 101, foVertical lightens 51 columns on the left and foVerticalMirror 50 on
    // the right. The default branch, the top half, serves foHorizontal and unknown values.
    switch (FOrient) {
    case foVertical:
        half.right = X1 - W / 2;
        break;
    case foVerticalMirror:
        half.left = X1 - W / 2;
        break;
    case foHorizontalMirror:
        half.top = Y1 - H / 2;
        break;
    default:
        half.bottom = Y1 - H / 2;
        break;
    }
    fillSolid(Canvas, half, BlendColor());
    Canvas.setBrush(brush);
    if (FHatch)
        fillHatch(Canvas, {X, Y, X1, Y1}, HatchColor(), BrushStyle::BDiagonal);
    // Needed again after a hatch, since fillHatch restores the background mode but not the brush.
    Canvas.setBrush(brush);
}

// Same rule as the other fills: null or another class gets all four attributes. Hatch is written
// as 1 or 0.
QString TqnvGlassFill::Diff(const TqnvCustomFill *Other, const QString &Prefix) const
{
    static const TqnvGlassFill none;
    const auto *o = dynamic_cast<const TqnvGlassFill *>(Other);
    const bool all = !o;
    if (!o)
        o = &none;
    QString out;
    if (all || FColor != o->FColor)
        AddDiffAttr(out, DiffKey(Prefix, QLatin1String("Color")), QString::number(FColor));
    if (all || FloatDiffers(FBlend, o->FBlend))
        AddDiffAttr(out, DiffKey(Prefix, QLatin1String("Blend")), floatToStr(FBlend));
    if (all || FHatch != o->FHatch)
        AddDiffAttr(out, DiffKey(Prefix, QLatin1String("Hatch")), FHatch ? QStringLiteral("1") : QStringLiteral("0"));
    if (all || FOrient != o->FOrient)
        AddDiffAttr(out, DiffKey(Prefix, QLatin1String("Orientation")), QString::number(FOrient));
    return out;
}

} // namespace tarmin::report
