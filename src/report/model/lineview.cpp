/*
 * Draws, hit-tests and compares a line component held in a view's box: a straight line is one side
 * of its frame, a diagonal runs between two opposite corners. Draw settles the size, has the pixel
 * bounds computed, paints the line and then adds the arrow heads, whose points ArrowGeometry
 * finds. The painting steps share the pixel values in drawn_, so ComputePixelBounds has to run
 * before them. IsContain and IsInRect work on the unscaled absolute box instead.
 */
#include "common/rounding.h"
#include "report/model/diffattrs.h"
#include "report/model/pictureview.h"

#include <cmath>

namespace tarmin::report {

// The tip is (X1, Y1), the base lies L away from it on the line, and the wings stand W to either
// side of the base. After a false result the three points must not be used: the last check runs
// when they are already written, since finite input can still overflow on the way.
bool ArrowGeometry(double X1, double Y1, double X2, double Y2, double W, double L, QPointF &Base, QPointF &Wing1, QPointF &Wing2)
{
    for (double v : {X1, Y1, X2, Y2, W, L})
        if (!std::isfinite(v))
            return false;
    // Ends at most 8 apart in X count as vertical, which also keeps the divisions by X1 - X2 away
    // from zero. With Y1 = 100, Y2 = 200 and L = 20 the first guess 80 has both ends on one side,
    // so the base moves to 120.
    if (std::abs(X1 - X2) <= 8) {
        double yb = Y1 - L;
        // Both ends beyond the base on one side: the arrow points the other way.
        if ((Y1 > yb && Y2 > yb) || (Y1 < yb && Y2 < yb))
            yb = Y1 + L;
        Base = QPointF(X1, yb);
        Wing1 = QPointF(X1 - W, yb);
        Wing2 = QPointF(X1 + W, yb);
    } else {
        // The line is y = k * x + q, and a, b, c form the quadratic for its points at distance L
        // from the tip. From (0, 0) to (30, 40) with L = 10 the roots are 6 and -6; 6 lies between
        // the ends and stays, so the base is (6, 8).
        const double k = (Y1 - Y2) / (X1 - X2);
        const double q = (X1 * Y2 - Y1 * X2) / (X1 - X2);
        const double a = k * k + 1;
        const double b = 2 * (k * (q - Y1) - X1);
        const double c = q * q + X1 * X1 + Y1 * Y1 - L * L - 2 * q * Y1;
        // Rounding can make a tangent's discriminant a little negative.
        const double root = std::sqrt(std::max(0.0, b * b - 4 * a * c));
        double xb = (-b + root) / (2 * a);
        if ((X1 > xb && X2 > xb) || (X1 < xb && X2 < xb))
            xb = (-b - root) / (2 * a);
        const double yb = q + k * xb;
        Base = QPointF(xb, yb);
        if (Y1 != Y2) {
            // Stepping by sine and cosine of the line's angle moves at right angles to it: base
            // (6, 8), slope 4/3 and W = 5 give the wings (10, 5) and (2, 11).
            const double theta = std::atan(k);
            Wing1 = QPointF(xb + W * std::sin(theta), yb - W * std::cos(theta));
            Wing2 = QPointF(xb - W * std::sin(theta), yb + W * std::cos(theta));
        } else {
            Wing1 = QPointF(xb, yb - W);
            Wing2 = QPointF(xb, yb + W);
        }
    }
    for (const QPointF &p : {Base, Wing1, Wing2})
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    return true;
}

TqnvCustomLineView::TqnvCustomLineView() { SetComponentStyle(ComponentStyle() & ~csDefaultDiff); }

const ClassInfo &TqnvCustomLineView::staticClassInfo()
{
    using T = TqnvCustomLineView;
    static const ClassInfo info = makeClassInfo<T, TqnvStretcheable>(
        "TqnvCustomLineView",
        [](PropertyTable<T> &t) {
            t.integer("Color", &T::LineColor, &T::SetLineColor, clNone).ofType("TColor").string("TagStr", &TqnvView::TagStr, &TqnvView::SetTagStr);
        },
        true);
    return info;
}

const ClassInfo &TqnvCustomLineView::classInfo() const { return staticClassInfo(); }

const ClassInfo &TqnvLineView::staticClassInfo()
{
    using T = TqnvLineView;
    static const ClassInfo info = makeClassInfo<T, TqnvCustomLineView>("TqnvLineView", [](PropertyTable<T> &t) {
        PublishViewCore(t);
        t.boolean("ArrowEnd", &T::ArrowEnd, &T::SetArrowEnd, false)
            .integer("ArrowLength", &T::ArrowLength, &T::SetArrowLength, 20)
            .boolean("ArrowSolid", &T::ArrowSolid, &T::SetArrowSolid, false)
            .boolean("ArrowStart", &T::ArrowStart, &T::SetArrowStart, false)
            .integer("ArrowWidth", &T::ArrowWidth, &T::SetArrowWidth, 5)
            .template owned<TqnvFrame, TqnvView>("Frame", "TqnvFrame", &TqnvView::Frame, &TqnvView::FrameValues)
            .boolean("Diagonal", &T::Diagonal, &T::SetDiagonal, false);
    });
    return info;
}

const ClassInfo &TqnvLineView::classInfo() const { return staticClassInfo(); }

void TqnvCustomLineView::DesignCreate(int Flags)
{
    // A zero low word gives a straight line, any other a diagonal. The arrows compare the whole
    // value: 1 has none, 2 one at the end, 3 one at the start, 4 both.
    FDiagonal = (Flags & 0xFFFF) != 0;
    FArrowEnd = Flags == 2 || Flags == 4;
    FArrowStart = Flags == 3 || Flags == 4;
}

void TqnvCustomLineView::Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY)
{
    Drawing &drawn = Drawn();
    // The smaller extent of a straight line is dropped in the object itself: 3 by 50 becomes 0 by
    // 50 with the left frame side as the line. This must come before ComputePixelBounds, which
    // would otherwise see the old size.
    if (!FDiagonal) {
        if (Width() <= Height()) {
            SetWidth(0);
            Frame()->SetTyp(ftLeft);
        } else {
            SetHeight(0);
            Frame()->SetTyp(ftTop);
        }
    }
    ComputePixelBounds(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    if (!FDiagonal) {
        drawStraight();
    } else if (Frame()->Color() != clNone && Frame()->Width() != 0) {
        Canvas.setBrush({FColor == clNone ? clWhite : FColor, FColor == clNone ? report::BrushStyle::Clear : report::BrushStyle::Solid});
        Pen pen;
        pen.color = Frame()->Color();
        pen.width = 1;
        switch (Frame()->Style()) {
        case fsDash:
            pen.style = PenStyle::Dash;
            break;
        case fsDot:
        case fsSquare:
            pen.style = PenStyle::Dot;
            break;
        case fsDashDot:
            pen.style = PenStyle::DashDot;
            break;
        case fsDashDotDot:
            pen.style = PenStyle::DashDotDot;
            break;
        case fsAltDot:
            pen.style = PenStyle::Alternate;
            break;
        default:
            pen.style = PenStyle::Solid;
            break;
        }
        Canvas.setPen(pen);
        DrawThickLine(Canvas, drawn.FX, drawn.FY, drawn.FX1, drawn.FY1, drawn.FFrameWidth);
    }
    if (FArrowStart)
        drawArrow(Canvas, drawn.FX, drawn.FY, drawn.FX1, drawn.FY1);
    // The first pair of coordinates is the tip, so the end arrow passes the two ends swapped.
    if (FArrowEnd)
        drawArrow(Canvas, drawn.FX1, drawn.FY1, drawn.FX, drawn.FY);
}

// A straight line is the one side of its frame; views drawn into a metafile leave their frame
// to whoever places the picture, but a line left without it would be an empty picture.
void TqnvCustomLineView::drawStraight()
{
    const bool asMetafile = drawn_->FObjAsMetafile;
    drawn_->FObjAsMetafile = false;
    DrawFrameAndEditors();
    drawn_->FObjAsMetafile = asMetafile;
}

std::unique_ptr<TqnvMetafile> TqnvCustomLineView::GetVectorGraphic(bool DrawFill)
{
    // The base call gets positive sizes: Left 100 with Width -40 becomes Left 60 with Width 40,
    // covering the same stretch. Restore puts all four values back once the result is made, and
    // also when an exception leaves the method.
    const double left = Left(), top = Top(), width = Width(), height = Height();
    struct Restore {
        TqnvCustomLineView &view;
        double left, top, width, height;
        ~Restore()
        {
            view.SetLeft(left);
            view.SetTop(top);
            view.SetWidth(width);
            view.SetHeight(height);
        }
    } restore{*this, left, top, width, height};
    if (width < 0) {
        SetLeft(left + width);
        SetWidth(-width);
    }
    if (height < 0) {
        SetTop(top + height);
        SetHeight(-height);
    }
    return TqnvView::GetVectorGraphic(DrawFill);
}

void TqnvCustomLineView::drawArrow(Canvas &Canvas, int X1, int Y1, int X2, int Y2)
{
    QPointF base;
    QPointF wing1;
    QPointF wing2;
    if (!ArrowGeometry(X1, Y1, X2, Y2, FArrowWidth * drawn_->FScaleX, FArrowLength * drawn_->FScaleX, base, wing1, wing2))
        return;
    const QPoint tip(X1, Y1);
    const QPoint w1(roundToInt(wing1.x()), roundToInt(wing1.y()));
    const QPoint w2(roundToInt(wing2.x()), roundToInt(wing2.y()));
    const report::Color colour = Frame()->Color() == clNone ? clBlack : Frame()->Color();
    Pen pen;
    pen.color = colour;
    if (FArrowSolid) {
        Canvas.setPen(pen);
        Canvas.setBrush({colour, report::BrushStyle::Solid});
        Canvas.polygon(QPolygon({tip, w1, w2}));
    } else {
        // The open head runs wing, tip, wing without a base line. Its pen stays at least one pixel
        // wide: frame width 1.5 at scale 0.2 rounds to 0 and becomes 1.
        pen.width = std::max(1, roundToInt(Frame()->Width() * drawn_->FScaleX));
        Canvas.setPen(pen);
        Canvas.polyline(QPolygon({w1, tip, w2}));
    }
}

QString TqnvCustomLineView::Diff(const TqnvComponent *Reference) const
{
    static const TqnvLineView defaults;
    // With a null reference, or one that is no line, the fields below are compared with a newly
    // made line.
    const auto *ref = dynamic_cast<const TqnvCustomLineView *>(Reference);
    const TqnvCustomLineView &other = ref ? *ref : defaults;
    QString out = TqnvView::Diff(Reference);
    DiffBool(out, QStringLiteral("Diagonal"), FDiagonal, other.FDiagonal);
    DiffBool(out, QStringLiteral("ArrowEnd"), FArrowEnd, other.FArrowEnd);
    DiffInt(out, QStringLiteral("ArrowLength"), FArrowLength, other.FArrowLength);
    DiffBool(out, QStringLiteral("ArrowSolid"), FArrowSolid, other.FArrowSolid);
    DiffBool(out, QStringLiteral("ArrowStart"), FArrowStart, other.FArrowStart);
    DiffInt(out, QStringLiteral("ArrowWidth"), FArrowWidth, other.FArrowWidth);
    return out;
}

bool TqnvCustomLineView::IsContain(double X, double Y) const
{
    const double w = Width();
    const double h = Height();
    double l = AbsLeft();
    double t = AbsTop();
    double r = l + w;
    double b = t + h;
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    // A line without width or height is hit up to 4 units on either side.
    if (w == 0) {
        l -= 4;
        r += 4;
    }
    if (h == 0) {
        t -= 4;
        b += 4;
    }
    if (X >= l && X <= r && Y >= t && Y <= b)
        return true;
    // A point just outside a diagonal's box still hits when it is less than 5 from the line,
    // measured at right angles. For (0, 0) to (100, 100) the point (-2, -2) hits, while (50, -2)
    // is about 37 away and misses. A zero w must not get past here, as the slope divides by it.
    if (!FDiagonal || w == 0 || h == 0)
        return false;
    if (X < l - 5 || X > r + 5 || Y < t - 5 || Y > b + 5)
        return false;
    const double slope = h / w;
    const double distance = std::abs(std::cos(std::atan(slope)) * (slope * (X - AbsLeft()) - (Y - AbsTop())));
    return distance < 5;
}

bool TqnvCustomLineView::IsInRect(const TqnvRect &R) const
{
    const double w = Width();
    const double h = Height();
    if (FDiagonal && w != 0 && h != 0) {
        const double x0 = AbsLeft();
        const double y0 = AbsTop();
        // The sign of this cross product tells on which side of the line a point lies. For (0, 0)
        // to (100, 100) the rectangle 60..80 by 0..20 gives 6000, 8000, 4000 and 6000, so the line
        // misses it although the boxes overlap. A corner on the line gives 0 and leaves the answer
        // to the box test.
        auto side = [&](double x, double y) { return (x - x0) * h - (y - y0) * w; };
        const double corners[4] = {side(R.Left, R.Top), side(R.Right, R.Top), side(R.Left, R.Bottom), side(R.Right, R.Bottom)};
        const bool allAbove = std::all_of(std::begin(corners), std::end(corners), [](double v) { return v > 0; });
        const bool allBelow = std::all_of(std::begin(corners), std::end(corners), [](double v) { return v < 0; });
        if (allAbove || allBelow)
            return false;
    }
    return TqnvStretcheable::IsInRect(R);
}

} // namespace tarmin::report
