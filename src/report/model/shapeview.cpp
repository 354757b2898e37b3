/*
 * Paints one geometric shape (rectangle, ellipse, triangle, diamond or diagonal line) inside the
 * view's bounds. Draw turns those bounds into pixels, sets the pen and brush on the canvas and
 * calls drawShape, which reads the pixel bounds back and paints the fill and the outline.
 * Patterned brushes take a colour pass and then a hatch pass. A double frame is made by drawing
 * twice, with the view's own frame and bounds changed in between and put back at the end.
 */
#include "common/rounding.h"
#include "report/base/resources.h"
#include "report/model/diffattrs.h"
#include "report/model/view.h"

#include <QPainterPath>
#include <algorithm>

namespace tarmin::report {

namespace {

// Square dots share the dotted pen. fsDouble would fall to the solid default, but Draw switches
// the frame to fsSolid before a pen is made for it.
PenStyle shapePenStyle(int frameStyle)
{
    switch (frameStyle) {
    case fsDash:
        return PenStyle::Dash;
    case fsDot:
    case fsSquare:
        return PenStyle::Dot;
    case fsDashDot:
        return PenStyle::DashDot;
    case fsDashDotDot:
        return PenStyle::DashDotDot;
    case fsAltDot:
        return PenStyle::Alternate;
    default:
        return PenStyle::Solid;
    }
}

} // namespace

TqnvShapeView::TqnvShapeView() { SetComponentStyle(ComponentStyle() & ~csDefaultDiff); }

const ClassInfo &TqnvShapeView::staticClassInfo()
{
    using T = TqnvShapeView;
    static const ClassInfo info = makeClassInfo<T, TqnvView>("TqnvShapeView", [](PropertyTable<T> &t) {
        t.integer("Rotation", &T::Rotation, &T::SetRotation, 0);
        PublishViewFrameFill(t);
        t.integer("Curve", &T::Curve, &T::SetCurve, 0)
            .enumeration("Shape", "TqnvShapeKind",
                         {"skRectangle", "skRoundRectangle", "skEllipse", "skTriangle", "skDiamond", "skDiagonal1", "skDiagonal2"},
                         &T::Shape, &T::SetShape, skRectangle);
    });
    return info;
}

const ClassInfo &TqnvShapeView::classInfo() const { return staticClassInfo(); }

// Other angles are ignored and the old value stays, so setting 45 after 90 leaves 90. The rotation
// switches in Draw and drawShape rely on this and treat their default case as 0.
void TqnvShapeView::SetRotation(int Value)
{
    if (Value == 0 || Value == 90 || Value == 180 || Value == 270)
        FRotation = Value;
}

QString TqnvShapeView::Diff(const TqnvComponent *Reference) const
{
    static const TqnvShapeView defaults;
    // The cast gives null both for a null reference and for another class; the shape is then
    // compared with that of a default-built view.
    const auto *ref = dynamic_cast<const TqnvShapeView *>(Reference);
    QString out = TqnvView::Diff(Reference);
    DiffInt(out, QStringLiteral("Shape"), FShape, (ref ? ref : &defaults)->FShape);
    return out;
}

void TqnvShapeView::Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY)
{
    const auto drawAt = [&] {
        // Must run on each pass, because the double outline changes the bounds between its two
        // calls.
        ComputePixelBounds(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
        Pen pen;
        // Without a frame colour the pen is clear, and black only fills the colour field.
        pen.color = Frame()->Color() == clNone ? clBlack : Frame()->Color();
        pen.style = Frame()->Color() == clNone ? PenStyle::Clear : shapePenStyle(Frame()->Style());
        pen.width = drawn_->FFrameWidth;
        Canvas.setPen(pen);
        Canvas.setBkMode(BkMode::Opaque);
        const bool solidBrush = Fill()->FillType() == ftBrush && BrushStyle() == bsSolid;
        if (solidBrush) {
            Canvas.setBrush({Color() == clNone ? clWhite : Color(), Color() == clNone ? report::BrushStyle::Clear : report::BrushStyle::Solid});
            drawShape(Canvas, true);
            return;
        }
        // The hatch is drawn over an opaque background of the shape's colour, so that the colour
        // stays between its lines (over the canvas's own background it would turn white there).
        const report::Color background = Canvas.bkColor();
        // With no colour set, only the hatch pass runs and the canvas keeps its own background
        // colour.
        if (Color() != clNone) {
            Canvas.setBrush({Color(), report::BrushStyle::Solid});
            drawShape(Canvas, true);
            Canvas.setBkColor(Color());
        }
        const int style = BrushStyle();
        // Styles outside 0 to 7 are pulled to the nearest end, so 9 becomes 7. The hatch takes the
        // frame's colour, since the shape's colour already lies beneath it.
        Canvas.setBrush({Frame()->Color() == clNone ? clBlack : Frame()->Color(), report::BrushStyle(std::clamp(style, 0, 7))});
        drawShape(Canvas, true);
        // The canvas is shared with whatever is drawn next, so its background colour is put back.
        Canvas.setBkColor(background);
    };
    if (Frame()->Style() != fsDouble) {
        drawAt();
        return;
    }
    // A double outline: the shape at its bounds and again inside them, both solid.
    TqnvFrame savedFrame;
    savedFrame.assign(Frame());
    const double l = Left(), t = Top(), w = Width(), h = Height();
    // A destructor does the restoring so that the live frame and bounds come back even if drawing
    // throws. It refers to savedFrame, which is declared earlier and so outlives it.
    struct Restore {
        TqnvShapeView *v;
        TqnvFrame &f;
        double l, t, w, h;
        ~Restore()
        {
            v->Frame()->assign(&f);
            v->SetBounds(l, t, w, h);
        }
    } restore{this, savedFrame, l, t, w, h};
    Frame()->SetStyle(fsSolid);
    drawAt();
    const double fw = Frame()->Width();
    switch (FShape) {
    case skTriangle: {
        // The flat side is inset by 2 frame widths and the others by 4, as the slanted sides need
        // more room. At rotation 0 with h = 100 and fw = 2, the top moves down 8 and the height is
        // 84 + 4 = 88, which leaves 4 above the base.
        double il = l + 4 * fw, it = t + 4 * fw, iw = w - 8 * fw, ih = h - 8 * fw;
        switch (FRotation) {
        case 90:
            il -= 2 * fw;
            iw += 2 * fw;
            break;
        case 180:
            it -= 2 * fw;
            ih += 2 * fw;
            break;
        case 270:
            iw += 2 * fw;
            break;
        default:
            ih += 2 * fw;
            break;
        }
        SetBounds(il, it, iw, ih);
        break;
    }
    case skDiamond:
        SetBounds(l + 3 * fw, t + 3 * fw, w - 6 * fw, h - 6 * fw);
        break;
    case skDiagonal1:
    case skDiagonal2:
        // A line has no inside, so the second one is the same size, shifted right by two frame
        // widths.
        SetBounds(l + 2 * fw, t, w, h);
        break;
    default:
        // With fw = 1 a width of 100 becomes 96, a gap of 2 on each side.
        SetBounds(l + 2 * fw, t + 2 * fw, w - 4 * fw, h - 4 * fw);
        break;
    }
    drawAt();
}

// Needs the pixel bounds from ComputePixelBounds and the caller's pen and brush to be in place
// already.
void TqnvShapeView::drawShape(Canvas &Canvas, bool WithBackground)
{
    Drawing &drawn = Drawn();
    const bool diagonal = FShape == skDiagonal1 || FShape == skDiagonal2;
    QPolygon points;
    QPainterPath outline;
    const Rect box{drawn.FX, drawn.FY, drawn.FX1 + 1, drawn.FY1 + 1};
    // Only the round rectangle uses this. Curve 2 at scale 1 gives 20 pixels; Curve 0 gives a
    // quarter of the shorter side, so 100 by 60 gives 15.
    const int corner = FCurve != 0 ? roundToInt(FCurve * drawn.FScaleX * 10) : std::min(drawn.FDX, drawn.FDY) / 4;
    switch (FShape) {
    case skTriangle:
        switch (FRotation) {
        case 90:
            // Rotation 90 puts the base on the left edge and the tip halfway down the right edge;
            // Draw's insets for the double outline depend on the same layout.
            points << QPoint(drawn.FX, drawn.FY) << QPoint(drawn.FX, drawn.FY1) << QPoint(drawn.FX1, drawn.FY + drawn.FDY / 2);
            break;
        case 180:
            points << QPoint(drawn.FX, drawn.FY) << QPoint(drawn.FX1, drawn.FY) << QPoint(drawn.FX + drawn.FDX / 2, drawn.FY1);
            break;
        case 270:
            points << QPoint(drawn.FX1, drawn.FY1) << QPoint(drawn.FX1, drawn.FY) << QPoint(drawn.FX, drawn.FY + drawn.FDY / 2);
            break;
        default:
            points << QPoint(drawn.FX1, drawn.FY1) << QPoint(drawn.FX, drawn.FY1) << QPoint(drawn.FX + drawn.FDX / 2, drawn.FY);
            break;
        }
        break;
    case skDiamond:
        points << QPoint(drawn.FX + drawn.FDX / 2, drawn.FY) << QPoint(drawn.FX1, drawn.FY + drawn.FDY / 2) << QPoint(drawn.FX + drawn.FDX / 2, drawn.FY1) << QPoint(drawn.FX, drawn.FY + drawn.FDY / 2);
        break;
    default:
        break;
    }

    // Gradient and glass fills are painted inside the outline, then the outline goes on top.
    if (WithBackground && !diagonal && Fill()->FillType() != ftBrush) {
        // Only the triangle and the diamond have filled points. addRoundedRect takes radii, so
        // corner is halved.
        if (!points.isEmpty())
            outline.addPolygon(QPolygonF(points));
        else if (FShape == skEllipse)
            outline.addEllipse(box.toQRect());
        else if (FShape == skRoundRectangle)
            outline.addRoundedRect(box.toQRect(), corner / 2.0, corner / 2.0);
        else
            outline.addRect(box.toQRect());
        outline.closeSubpath();
        Canvas.saveClip();
        Canvas.intersectClipPath(outline);
        Fill()->Draw(Canvas, drawn.FX, drawn.FY, drawn.FX1 + 1, drawn.FY1 + 1, drawn.FScaleX, drawn.FScaleY);
        Canvas.restoreClip();
        // The clear brush replaces the one set by Draw, so the outline drawn below does not cover
        // the fill just painted.
        Canvas.setBrush({clWhite, report::BrushStyle::Clear});
    }

    switch (FShape) {
    case skRoundRectangle:
        Canvas.roundRect(box, corner, corner);
        break;
    case skEllipse:
        Canvas.ellipse(box);
        break;
    case skTriangle:
    case skDiamond:
        Canvas.polygon(points);
        break;
    case skDiagonal1:
    case skDiagonal2: {
        // The thickness goes to DrawThickLine as an argument, so the pen itself is cut to 1 to
        // keep it from being counted twice.
        Pen pen = Canvas.pen();
        const int width = pen.width;
        pen.width = 1;
        Canvas.setPen(pen);
        if (FShape == skDiagonal1)
            DrawThickLine(Canvas, drawn.FX, drawn.FY1, drawn.FX1, drawn.FY, width);
        else
            DrawThickLine(Canvas, drawn.FX, drawn.FY, drawn.FX1, drawn.FY1, width);
        break;
    }
    default:
        Canvas.rectangle(box);
        break;
    }
}

} // namespace tarmin::report
