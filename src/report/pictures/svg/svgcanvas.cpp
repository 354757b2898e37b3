/*
 * Carries the parts of the canvas that do not depend on a concrete device. The setters remember
 * the last colour, gradient and pattern separately for fill and stroke, and call the Apply methods
 * of the derived canvas only when a record changes. Paths are built on a QPainterPath with
 * figureOpen_ beside it, which decides whether the next segment continues the current figure or
 * begins another. Drawing goes through PaintPath, which passes the finished path to the derived
 * canvas.
 */
#include "report/pictures/svg/svgcanvas.h"

#include "common/floatformat.h"
#include "common/rasterdecode.h"

#include <QTransform>

#include <cmath>

namespace tarmin::report {

namespace {

double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

// Each coordinate is replaced on its own, so a point of NaN and 7 becomes 0 and 7.
QPointF point(double x, double y)
{
    return {finiteOrZero(x), finiteOrZero(y)};
}

bool sameColor(const TSVGColor &a, const TSVGColor &b)
{
    return a.R == b.R && a.G == b.G && a.B == b.B && SameValueSingle(a.Alpha, b.Alpha);
}

bool sameStops(const TSVGGradientArray &a, const TSVGGradientArray &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!sameColor(a[i].SVGColor, b[i].SVGColor) || !SameValueSingle(a[i].Offset, b[i].Offset))
            return false;
    }
    return true;
}

bool sameGradient(const TSVGGradientData &a, const TSVGGradientData &b)
{
    if (a.FillerType != b.FillerType)
        return false;
    // A linear gradient uses four coordinates and a radial one six. Leftovers in the last two
    // places of a linear record must not count as a change.
    const size_t coordinates = a.FillerType == TSVGFillerType::ftLinearGradient ? 4 : 6;
    for (size_t i = 0; i < coordinates; ++i) {
        if (!SameValueSingle(a.C[i], b.C[i]))
            return false;
    }
    return a.gradientUnits == b.gradientUnits && a.spreadMethod == b.spreadMethod
        && SameBounds(a.UserBounds, b.UserBounds) && SameTransform(a.gradientTransform, b.gradientTransform)
        && sameStops(a.GradientArray, b.GradientArray);
}

} // namespace

QTransform ToQTransform(const TSVGTransform &t)
{
    return QTransform(t.a, t.b, t.c, t.d, t.e, t.f);
}

TSVGTransform FromQTransform(const QTransform &t)
{
    return MakeTransform(t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy());
}

void TSVGCanvas::SetSolidColor(TSVGDrawType drawType, const TSVGColor &color)
{
    const size_t i = size_t(drawType);
    // Set before the early return: after solid red, a gradient and the same red again, the stored
    // colour matches but the active type must still switch back. A derived canvas therefore has to
    // keep its solid brush while another filler is in use.
    FFillerType[i] = TSVGFillerType::ftSolidColor;
    if (hasSolid_[i] && sameColor(FSolidColorData[i], color))
        return;
    FSolidColorData[i] = color;
    hasSolid_[i] = true;
    ApplySolidColor(drawType);
}

void TSVGCanvas::SetGradient(TSVGDrawType drawType, const TSVGGradientData &data)
{
    const size_t i = size_t(drawType);
    FFillerType[i] = data.FillerType;
    // Linear and radial gradients share one slot for each draw type. Since sameGradient compares
    // the type first, going from one to the other always rebuilds.
    if (hasGradient_[i] && sameGradient(FGradientData[i], data))
        return;
    FGradientData[i] = data;
    hasGradient_[i] = true;
    if (data.FillerType == TSVGFillerType::ftRadialGradient)
        ApplyRadialGradient(drawType);
    else
        ApplyLinearGradient(drawType);
}

void TSVGCanvas::SetPattern(TSVGDrawType drawType, const TSVGPatternData &data)
{
    const size_t i = size_t(drawType);
    FFillerType[i] = TSVGFillerType::ftPattern;
    const TSVGPatternData &old = FPatternData[i];
    // Tiles are compared by pointer and not by pixels, so new content needs a new image to be
    // noticed. The stored record shares ownership, which keeps the old address from being reused
    // by another tile meanwhile.
    if (hasPattern_[i] && old.Bitmap == data.Bitmap && SameValueSingle(old.x, data.x)
        && SameValueSingle(old.y, data.y) && SameValueSingle(old.Width, data.Width)
        && SameValueSingle(old.Height, data.Height))
        return;
    FPatternData[i] = data;
    hasPattern_[i] = true;
    ApplyPattern(drawType);
}

void TSVGCanvas::PaintPath(TSVGCanvasPath *path, TSVGSpecificWord fillRule)
{
    if (!path)
        return;
    // FillPath receives nothing but the path, so the rule has to be stored in it first; it stays
    // there after the call.
    path->FFillRule = fillRule;
    FillPath(*path);
    StrokePath(*path);
}

std::unique_ptr<TSVGCanvasPath> TSVGCanvasClass::CreatePath() const
{
    return std::make_unique<TSVGGDIGraphicsPath>();
}

std::unique_ptr<TSVGCanvasImage> TSVGCanvasClass::CreateImage(const QByteArray &bytes) const
{
    return std::make_unique<TSVGGDIPImage>(bytes);
}

std::unique_ptr<TSVGCanvasPath> TSVGGDIGraphicsPath::Clone() const
{
    // The copy includes the open-figure state and the base class's matrix and fill rule, so
    // segments added to the clone continue where this path stood.
    return std::make_unique<TSVGGDIGraphicsPath>(*this);
}

void TSVGGDIGraphicsPath::Transform(const TSVGTransform &matrix)
{
    // Mapping moves the points but keeps the figures, so an open figure stays open and continues
    // from its transformed end.
    path_ = ToQTransform(matrix).map(path_);
}

TSingleBounds TSVGGDIGraphicsPath::Bounds() const
{
    // Qt also calls a path empty when it holds nothing but a single move, so a lone starting point
    // has no bounds.
    if (path_.isEmpty())
        return {};
    const QRectF r = path_.boundingRect();
    return MakeBounds(r.x(), r.y(), r.width(), r.height());
}

void TSVGGDIGraphicsPath::continueAt(const QPointF &p)
{
    if (!figureOpen_) {
        path_.moveTo(p);
        figureOpen_ = true;
    } else if (path_.currentPosition() != p) {
        // Lines from 0,0 to 10,0 and from 10,0 to 10,5 share a corner and need no joining line; if
        // the second began at 12,0, a segment from 10,0 to 12,0 would be added.
        path_.lineTo(p);
    }
}

void TSVGGDIGraphicsPath::AddArc(double x, double y, double width, double height, double startAngle,
                                 double sweepAngle)
{
    // Qt measures angles counter-clockwise on the y-down page.
    const QRectF box(point(x, y), QSizeF(finiteOrZero(width), finiteOrZero(height)));
    // A scratch path lets Qt compute the arc's starting point without a move in the real path,
    // which would break an open figure. Once continueAt has reached that point, arcTo adds the
    // curve without a stray line.
    QPainterPath arc;
    arc.arcMoveTo(box, -finiteOrZero(startAngle));
    continueAt(arc.currentPosition());
    path_.arcTo(box, -finiteOrZero(startAngle), -finiteOrZero(sweepAngle));
}

void TSVGGDIGraphicsPath::AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                    double y4)
{
    continueAt(point(x1, y1));
    path_.cubicTo(point(x2, y2), point(x3, y3), point(x4, y4));
}

void TSVGGDIGraphicsPath::AddCircle(double cx, double cy, double r)
{
    AddEllipse(cx, cy, r, r);
}

void TSVGGDIGraphicsPath::AddEllipse(double cx, double cy, double rx, double ry)
{
    path_.addEllipse(point(cx, cy), finiteOrZero(rx), finiteOrZero(ry));
    // The ellipse is complete, so the next segment must begin with a move and not run on from the
    // ellipse's last point.
    figureOpen_ = false;
}

void TSVGGDIGraphicsPath::AddLine(double x1, double y1, double x2, double y2)
{
    continueAt(point(x1, y1));
    path_.lineTo(point(x2, y2));
}

void TSVGGDIGraphicsPath::AddPath(const TSVGCanvasPath &path, bool connect)
{
    const QPainterPath other = path.PainterPath();
    // Connecting draws a line from the open end to the first point of the other path. With no open
    // figure there is no end to connect, so the path is added separately even when connect is set.
    if (connect && figureOpen_)
        path_.connectPath(other);
    else
        path_.addPath(other);
    figureOpen_ = false;
}

void TSVGGDIGraphicsPath::AddRectangle(double x, double y, double w, double h, double rx, double ry)
{
    if (rx == 0 || ry == 0) {
        path_.addRect(QRectF(point(x, y), QSizeF(finiteOrZero(w), finiteOrZero(h))));
        figureOpen_ = false;
        return;
    }
    // Goes clockwise from the top edge, each corner being a quarter of an ellipse in a box of 2rx
    // by 2ry. For a 100 by 50 rectangle at 0,0 with radii 10 and 5, the top edge runs from 10,0 to
    // 90,0 and the first arc, in the box 80,0 of 20 by 10, ends at 100,5. Radii above half a side
    // would make the edges run backwards.
    StartFigure();
    AddLine(x + rx, y, x + w - rx, y);
    AddArc(x + w - 2 * rx, y, 2 * rx, 2 * ry, 270, 90);
    AddLine(x + w, y + ry, x + w, y + h - ry);
    AddArc(x + w - 2 * rx, y + h - 2 * ry, 2 * rx, 2 * ry, 0, 90);
    AddLine(x + w - rx, y + h, x + rx, y + h);
    AddArc(x, y + h - 2 * ry, 2 * rx, 2 * ry, 90, 90);
    AddLine(x, y + h - ry, x, y + ry);
    AddArc(x, y, 2 * rx, 2 * ry, 180, 90);
    CloseFigure();
}

void TSVGGDIGraphicsPath::CloseFigure()
{
    if (figureOpen_)
        path_.closeSubpath();
    figureOpen_ = false;
}

void TSVGGDIGraphicsPath::StartFigure()
{
    // Nothing is added to the path yet; the move comes with the next segment, so repeated calls
    // leave no empty figures.
    figureOpen_ = false;
}

QString TSVGGDIGraphicsPath::Log() const
{
    // Counts Qt's elements, not segments: a cubic curve takes three, so a move, a line and a curve
    // give 5.
    QString text = QString::number(path_.elementCount()) + QStringLiteral(": ");
    for (int i = 0; i < path_.elementCount(); ++i) {
        const QPainterPath::Element e = path_.elementAt(i);
        text += QLatin1Char('(') + floatToStr(e.x) + QLatin1Char(' ') + floatToStr(e.y) + QStringLiteral(") ");
    }
    return text;
}

TSVGGDIPImage::TSVGGDIPImage(const QByteArray &bytes) : image_(decodeRaster(bytes)) {}

} // namespace tarmin::report
