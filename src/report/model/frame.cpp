/*
 * Draws the border and drop shadow of an object and writes how a frame differs from another. A
 * frame owns four side lines; setting its colour, style or width passes the value on to all of
 * them, after which a side can be given its own. Drawing takes the sides' values and uses the
 * frame's own just to decide whether there is a border at all. Diff and the property tables rely
 * on the same hand-down: a side is written where it departs from what the frame would give it, so
 * the frame's values must be applied before the sides'.
 */
#include "report/model/frame.h"

#include "common/rounding.h"
#include "report/model/diffattrs.h"

#include <algorithm>
#include <cstdlib>

namespace tarmin::report {

namespace {

constexpr std::initializer_list<const char *> kFrameStyleNames = {"fsSolid", "fsDash",   "fsDot",    "fsDashDot",
                                                                  "fsDashDotDot", "fsDouble", "fsAltDot", "fsSquare"};

// Solid is also the answer for fsAltDot and fsSquare; drawSide replaces it with a dash pattern of
// its own for them.
PenStyle dashedPenStyle(int style)
{
    switch (style) {
    case fsDash:
        return PenStyle::Dash;
    case fsDot:
        return PenStyle::Dot;
    case fsDashDot:
        return PenStyle::DashDot;
    case fsDashDotDot:
        return PenStyle::DashDotDot;
    default:
        return PenStyle::Solid;
    }
}

} // namespace

// Builds thickness from W parallel lines with the pen the caller has set. This lets a dashed
// one-pixel pen draw a thick line whose dashes stay aligned side by side. A W of zero or less
// still draws one line.
void DrawThickLine(Canvas &Canvas, int X, int Y, int X1, int Y1, int W)
{
    if (W <= 0)
        W = 1;
    // The lines are centred on the given position, and an even W has its extra line on the left or
    // upper side: W = 3 gives offsets -1 to 1, W = 4 gives -2 to 1.
    const int from = -(W / 2);
    const int to = W % 2 == 0 ? W / 2 - 1 : W / 2;
    // A mostly horizontal line is repeated downwards, any other sideways, so the copies lie next
    // to each other instead of along the line.
    const bool across = std::abs(X1 - X) > std::abs(Y1 - Y);
    for (int o = from; o <= to; ++o) {
        if (across) {
            Canvas.moveTo(X, Y + o);
            Canvas.lineTo(X1, Y1 + o);
        } else {
            Canvas.moveTo(X + o, Y);
            Canvas.lineTo(X1 + o, Y1);
        }
    }
}

// ---- TqnvFrameLine

const ClassInfo &TqnvFrameLine::staticClassInfo()
{
    using T = TqnvFrameLine;
    // A property of a side is stored when it differs from the owning frame's, because the frame's
    // setter supplies it otherwise. A line without a frame has nowhere to get it from and stores
    // all three.
    static const ClassInfo info = makeClassInfo<T, Persistent>("TqnvFrameLine", [](PropertyTable<T> &t) {
        t.integer("Color", &T::Color, &T::SetColor).ofType("TColor")
            .storedWhen([](const T *l) { return !l->FFrame || l->FColor != l->FFrame->Color(); })
            .enumeration("Style", "TqnvFrameStyle", kFrameStyleNames, &T::Style, &T::SetStyle)
            .storedWhen([](const T *l) { return !l->FFrame || l->FStyle != l->FFrame->Style(); })
            .number("Width", &T::Width, &T::SetWidth)
            .storedWhen([](const T *l) { return !l->FFrame || FloatDiffers(l->FWidth, l->FFrame->Width()); });
    });
    return info;
}

const ClassInfo &TqnvFrameLine::classInfo() const { return staticClassInfo(); }

// FFrame is not copied: the line stays with the frame that owns it and takes over just the look.
void TqnvFrameLine::assign(const Persistent *Source)
{
    if (auto *s = dynamic_cast<const TqnvFrameLine *>(Source)) {
        FColor = s->FColor;
        FStyle = s->FStyle;
        FWidth = s->FWidth;
    }
}

// Writes what a reader must still set on this side after the frame's own attributes have been
// applied. The three flags tell which frame values changed and have therefore already overwritten
// the side.
QString TqnvFrameLine::Diff(const TqnvFrameLine *Other, const QString &Prefix, bool ColorChanged, bool StyleChanged,
                            bool WidthChanged) const
{
    static const TqnvFrameLine none;
    if (!Other)
        Other = &none;
    // The value the side will have before its own attribute is read. Say the frame goes from black
    // to red: a red side then matches and writes nothing, while a side that stayed black must be
    // written, although it equals the side in Other.
    const int color = ColorChanged ? (FFrame ? FFrame->Color() : none.FColor) : Other->FColor;
    const int style = StyleChanged ? (FFrame ? FFrame->Style() : none.FStyle) : Other->FStyle;
    const double width = WidthChanged ? (FFrame ? FFrame->Width() : none.FWidth) : Other->FWidth;
    // A line like its design's, as nearly every prepared line is, builds no keys.
    if (FColor == color && FStyle == style && !FloatDiffers(FWidth, width))
        return QString();
    QString out;
    const QString p = Prefix + QLatin1Char('.');
    DiffInt(out, p + QLatin1String("Color"), FColor, color);
    DiffInt(out, p + QLatin1String("Style"), FStyle, style);
    DiffFloat(out, p + QLatin1String("Width"), FWidth, width);
    return out;
}

// ---- TqnvFrame

TqnvFrame::TqnvFrame()
    : FLeftLine(this), FTopLine(this), FRightLine(this), FBottomLine(this)
{
}

const ClassInfo &TqnvFrame::staticClassInfo()
{
    using T = TqnvFrame;
    // Frame values come before the four lines in this table. The setters of Color, Style and Width
    // overwrite the sides, so a side's own values last only if they are applied afterwards.
    // ShadowWidth and Width are left out at 4 and 1.
    static const ClassInfo info = makeClassInfo<T, Persistent>("TqnvFrame", [](PropertyTable<T> &t) {
        t.integer("Color", &T::Color, &T::SetColor, 0).ofType("TColor")
            .boolean("DropShadow", &T::DropShadow, &T::SetDropShadow, false)
            .integer("ShadowColor", &T::ShadowColor, &T::SetShadowColor, 0).ofType("TColor")
            .number("ShadowWidth", &T::ShadowWidth, &T::SetShadowWidth)
            .storedWhen([](const T *f) { return FloatDiffers(f->FShadowWidth, 4); })
            .enumeration("Style", "TqnvFrameStyle", kFrameStyleNames, &T::Style, &T::SetStyle, fsSolid)
            .set("Typ", "TqnvFrameTypes", {"ftLeft", "ftRight", "ftTop", "ftBottom"}, &T::Typ, &T::SetTyp)
            .number("Width", &T::Width, &T::SetWidth)
            .storedWhen([](const T *f) { return FloatDiffers(f->FWidth, 1); })
            .owned("LeftLine", "TqnvFrameLine", &T::LeftLine)
            .owned("TopLine", "TqnvFrameLine", &T::TopLine)
            .owned("RightLine", "TqnvFrameLine", &T::RightLine)
            .owned("BottomLine", "TqnvFrameLine", &T::BottomLine);
    });
    return info;
}

const ClassInfo &TqnvFrame::classInfo() const { return staticClassInfo(); }

// A null source or an object of another class changes nothing.
void TqnvFrame::assign(const Persistent *Source)
{
    auto *s = dynamic_cast<const TqnvFrame *>(Source);
    if (!s)
        return;
    FColor = s->FColor;
    FDropShadow = s->FDropShadow;
    FShadowWidth = s->FShadowWidth;
    FShadowColor = s->FShadowColor;
    FStyle = s->FStyle;
    FTyp = s->FTyp;
    FWidth = s->FWidth;
    // The values are copied into this frame's own line objects, so a side with its own colour,
    // style or width keeps it in the copy and no line is shared between frames.
    FLeftLine->assign(s->FLeftLine.get());
    FTopLine->assign(s->FTopLine.get());
    FRightLine->assign(s->FRightLine.get());
    FBottomLine->assign(s->FBottomLine.get());
}

// Overwrites the colour of each side even when Value equals the frame's present colour, so a
// side's own colour has to be set after this call.
void TqnvFrame::SetColor(int Value)
{
    FColor = Value;
    for (TqnvFrameLine *l : {FLeftLine.get(), FTopLine.get(), FRightLine.get(), FBottomLine.get()})
        l->SetColor(Value);
}

// Afterwards no side differs from the frame in style, so none of them stores one.
void TqnvFrame::SetStyle(int Value)
{
    FStyle = Value;
    for (TqnvFrameLine *l : {FLeftLine.get(), FTopLine.get(), FRightLine.get(), FBottomLine.get()})
        l->SetStyle(Value);
}

// Also resets the sides, whose widths are the ones used for drawing; FWidth itself just tells Draw
// whether there is a border.
void TqnvFrame::SetWidth(double Value)
{
    FWidth = Value;
    for (TqnvFrameLine *l : {FLeftLine.get(), FTopLine.get(), FRightLine.get(), FBottomLine.get()})
        l->SetWidth(Value);
}

// Draws the shadow first, then the sides, and restores the caller's pen on both ways out. The
// shadow does not depend on Typ, so an object without any side can still cast one.
void TqnvFrame::Draw(Canvas &Canvas, int X, int Y, int X1, int Y1, double ScaleX, double ScaleY) const
{
    const Pen saved = Canvas.pen();
    if (FDropShadow) {
        // The shadow is two strips just outside the rectangle, at the right and at the bottom.
        // With a width of 4 at scale 1, the right strip is centred on X1 + 2 and covers offsets 0
        // to 3 from X1, starting 4 below the top. The bottom strip starts 4 in from the left and
        // runs on to X1 + 4, which fills the corner.
        const int sw = roundToInt(FShadowWidth * ScaleX);
        const int sh = roundToInt(FShadowWidth * ScaleY);
        Pen pen;
        pen.color = FShadowColor;
        Canvas.setPen(pen);
        DrawThickLine(Canvas, X1 + sw / 2, Y + sw, X1 + sw / 2, Y1, sw);
        DrawThickLine(Canvas, X + sh, Y1 + sh / 2, X1 + sh, Y1 + sh / 2, sh);
    }
    // The frame's own colour and width switch off the whole border here, even where a side has
    // values of its own.
    if (FTyp == 0 || FColor == clNone || FWidth == 0) {
        Canvas.setPen(saved);
        return;
    }
    // Four equal solid sides go out as one rectangle; any other mix is drawn side by side in a
    // fixed order, so at a shared corner the later side lies on top.
    if (closedAlike())
        drawClosed(Canvas, X, Y, X1, Y1, ScaleX);
    else
        for (int side : {ftLeft, ftRight, ftTop, ftBottom})
            if (FTyp & side)
                drawSide(Canvas, side, X, Y, X1, Y1, ScaleX);
    Canvas.setPen(saved);
}

// Compares the other three sides with the left one. A left side that is not solid or has no colour
// rules out the single rectangle, since drawSide has to handle those cases.
bool TqnvFrame::closedAlike() const
{
    if (FTyp != (ftLeft | ftRight | ftTop | ftBottom))
        return false;
    const TqnvFrameLine &first = *FLeftLine;
    if (first.Color() == clNone || first.Style() != fsSolid)
        return false;
    for (const TqnvFrameLine *l : {FTopLine.get(), FRightLine.get(), FBottomLine.get()})
        if (l->Color() != first.Color() || l->Style() != first.Style() || FloatDiffers(l->Width(), first.Width()))
            return false;
    return true;
}

void TqnvFrame::drawClosed(Canvas &Canvas, int X, int Y, int X1, int Y1, double ScaleX) const
{
    // What drawSide draws for each solid side meeting its neighbours, as one figure.
    Pen pen;
    // The left line can speak for all four because closedAlike has found them equal. The width is
    // scaled by ScaleX for the horizontal sides too, as in drawSide.
    pen.color = FLeftLine->Color();
    pen.style = PenStyle::Solid;
    pen.width = roundToInt(FLeftLine->Width() * ScaleX);
    pen.geometric = true;
    pen.cap = PenCap::Square;
    Canvas.setPen(pen);
    Canvas.frameRect(Rect{X, Y, X1, Y1});
}

// Draws one side with its own colour, style and width, adjusting its ends to the sides it meets.
// It leaves its pen on the canvas for Draw to restore.
void TqnvFrame::drawSide(Canvas &Canvas, int Side, int X, int Y, int X1, int Y1, double ScaleX) const
{
    const TqnvFrameLine *line = Side == ftLeft ? FLeftLine.get() : Side == ftRight ? FRightLine.get() : Side == ftTop ? FTopLine.get() : FBottomLine.get();
    if (line->Color() == clNone)
        return;
    const int cw = roundToInt(line->Width() * ScaleX);
    const int style = line->Style();
    const bool solidPen = style == fsSolid || style == fsDouble;
    // Dashed styles take a pen one pixel wide and get their thickness from DrawThickLine at the
    // end; solid and double lines put it into the pen.
    const int penWidth = solidPen ? cw : 1;
    Pen pen;
    pen.color = line->Color();
    pen.style = solidPen ? PenStyle::Solid : dashedPenStyle(style);
    pen.width = penWidth;
    Canvas.setPen(pen);

    // The side as a run along `along` from a to b at `at` across it.
    const bool vertical = Side == ftLeft || Side == ftRight;
    int at = Side == ftLeft ? X : Side == ftRight ? X1 : Side == ftTop ? Y : Y1;
    int a = vertical ? Y : X;
    int b = vertical ? Y1 : X1;
    // The pen is 2 wide only for solid and double lines, so this applies to a double left side of
    // width 2 alone.
    if (Side == ftLeft && penWidth == 2 && style != fsSolid)
        --a;
    // Holds for the styles with a one-pixel pen: all the dashed and dotted ones at any width, and
    // a double line of width 1.
    if (Side == ftBottom && penWidth == 1 && style != fsSolid)
        ++b;
    // Whether another side is drawn at either end: top and bottom for a vertical side, left and
    // right for a horizontal one.
    const bool startNeighbour = FTyp & (vertical ? ftTop : ftLeft);
    const bool endNeighbour = FTyp & (vertical ? ftBottom : ftRight);
    const auto line2 = [&Canvas, vertical](int at, int a, int b) {
        if (vertical) {
            Canvas.moveTo(at, a);
            Canvas.lineTo(at, b);
        } else {
            Canvas.moveTo(a, at);
            Canvas.lineTo(b, at);
        }
    };

    // A free end is pulled in by half the width because the square cap of a solid line reaches
    // that far beyond its end. With cw = 4 the line starts 2 later and the cap brings it back to
    // the corner. Where a neighbour exists the end stays put, and the cap fills the corner they
    // share.
    if (style == fsSolid || style == fsDouble) {
        if (!startNeighbour)
            a += cw / 2;
        if (!endNeighbour)
            b -= cw / 2;
    }
    if (style == fsSolid) {
        pen.geometric = true;
        pen.cap = PenCap::Square;
        Canvas.setPen(pen);
        line2(at, a, b);
        return;
    }
    // Two lines, each cw thick and set cw to either side of the edge, leave a gap of cw between
    // them. For a left side at 100 with cw = 3 they run at 97 and 103. If a top side at 50 joins
    // it, the outer line starts at 47 and the inner at 53, where they meet the top side's own two
    // lines.
    if (style == fsDouble) {
        const bool outerBefore = Side == ftLeft || Side == ftTop;
        const int outer = outerBefore ? at - cw : at + cw;
        const int inner = outerBefore ? at + cw : at - cw;
        line2(outer, startNeighbour ? a - cw : a, endNeighbour ? b + cw : b);
        line2(inner, startNeighbour ? a + cw : a, endNeighbour ? b - cw : b);
        return;
    }
    if (style == fsAltDot || style == fsSquare) {
        pen.geometric = true;
        pen.style = PenStyle::UserStyle;
        // A width that rounds to zero still draws one pixel.
        pen.width = std::max(1, cw);
        if (cw <= 1) {
            pen.dashes = {1, 1};
            pen.cap = PenCap::Flat;
        } else if (style == fsSquare) {
            // Dash and gap are both as long as the line is thick, and the flat cap adds nothing to
            // the dash, so each one is a square.
            pen.dashes = {cw, cw};
            pen.cap = PenCap::Flat;
        } else {
            // A dash of no length with round caps leaves a dot as wide as the pen. With cw = 4 the
            // dots are 4 across and their centres 8 apart, so the gap is as wide as a dot.
            pen.dashes = {0, 2 * cw};
            pen.cap = PenCap::Round;
        }
        Canvas.setPen(pen);
        line2(at, a, b);
        return;
    }
    // The remaining styles repeat the one-pixel pen cw times, running from a to b without regard
    // to neighbours.
    if (vertical)
        DrawThickLine(Canvas, at, a, at, b, cw);
    else
        DrawThickLine(Canvas, a, at, b, at, cw);
}

// Writes the frame's own changes first and the sides' after them, the order a reader has to apply
// them in. A null Other stands for a frame with default values, unlike in the fills, where null
// makes every attribute appear.
QString TqnvFrame::Diff(const TqnvFrame *Other) const
{
    static const TqnvFrame none;
    if (!Other)
        Other = &none;
    QString out;
    // Handed to each side's Diff, which then compares with this frame's new value instead of with
    // the old side.
    const bool colorChanged = FColor != Other->FColor;
    const bool styleChanged = FStyle != Other->FStyle;
    const bool widthChanged = FloatDiffers(FWidth, Other->FWidth);
    DiffInt(out, QStringLiteral("Frame.Color"), FColor, Other->FColor);
    DiffBool(out, QStringLiteral("Frame.DropShadow"), FDropShadow, Other->FDropShadow);
    DiffInt(out, QStringLiteral("Frame.ShadowColor"), FShadowColor, Other->FShadowColor);
    DiffFloat(out, QStringLiteral("Frame.ShadowWidth"), FShadowWidth, Other->FShadowWidth);
    DiffInt(out, QStringLiteral("Frame.Style"), FStyle, Other->FStyle);
    DiffInt(out, QStringLiteral("Frame.Typ"), FTyp, Other->FTyp);
    DiffFloat(out, QStringLiteral("Frame.Width"), FWidth, Other->FWidth);
    out += FLeftLine->Diff(Other->FLeftLine.get(), QStringLiteral("Frame.LeftLine"), colorChanged, styleChanged, widthChanged);
    out += FTopLine->Diff(Other->FTopLine.get(), QStringLiteral("Frame.TopLine"), colorChanged, styleChanged, widthChanged);
    out += FRightLine->Diff(Other->FRightLine.get(), QStringLiteral("Frame.RightLine"), colorChanged, styleChanged, widthChanged);
    out += FBottomLine->Diff(Other->FBottomLine.get(), QStringLiteral("Frame.BottomLine"), colorChanged, styleChanged,
                             widthChanged);
    return out;
}

} // namespace tarmin::report
