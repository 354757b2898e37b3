/*
 * Paints SVG fills, strokes, clips and images through a QPainter whose world transform is set to
 * identity, mapping paths to device coordinates itself. The Apply methods turn the filler data
 * into brushes kept in user space, one slot for each filler kind and draw type. FillPath and
 * StrokePath look up the slot and both end in fillDevicePath, which puts path and brush through
 * the same transform. The stroke brush has to be built before SetStroke, because that call records
 * whether there is one. Constructor and destructor bracket all this with a save and restore of the
 * painter.
 */
#include "report/pictures/svg/svgcanvasqt.h"

#include "common/rounding.h"
#include "report/pictures/svg/svgelements.h"

#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <cmath>

namespace tarmin::report {

namespace {

using W = TSVGSpecificWord;

// Beyond this many device pixels nothing can be seen, and Qt's rasteriser works in fixed point.
constexpr double kMaxDeviceCoordinate = 1e7;
// User coordinates and widths are kept within this before Qt computes an outline.
constexpr double kMaxUserCoordinate = 1e9;
// A dash pattern giving more dashes than this on one path strokes solid.
constexpr double kMaxDashes = 1e5;
constexpr double kStopGap = 1e-6;

// NaN and both infinities become 0, not the limit, so a broken coordinate lands on the origin and
// not at a far edge.
double clampCoordinate(double v, double limit)
{
    if (!std::isfinite(v))
        return 0;
    return std::clamp(v, -limit, limit);
}

// Each point is clamped by itself and element types stay as they are, so curves remain curves;
// only a path that reaches past the limit changes shape.
void clampPath(QPainterPath &path, double limit)
{
    // This rectangle includes the Bezier control points, so a path that passes the test needs no
    // element touched or copied.
    const QRectF r = path.controlPointRect();
    if (std::isfinite(r.left()) && std::isfinite(r.right()) && std::isfinite(r.top()) && std::isfinite(r.bottom())
        && std::fabs(r.left()) <= limit && std::fabs(r.right()) <= limit && std::fabs(r.top()) <= limit
        && std::fabs(r.bottom()) <= limit)
        return;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        path.setElementPositionAt(i, clampCoordinate(e.x, limit), clampCoordinate(e.y, limit));
    }
}

// Alpha is a share of 1 while Qt counts to 255: 0.2 becomes 51, and anything above 1 ends at 255.
QColor toQColor(const TSVGColor &c)
{
    return QColor(c.R, c.G, c.B, std::clamp(roundToInt(c.Alpha * 255), 0, 255));
}

// A transform that flattens the plane, such as a scale by 0, is refused too: nothing would be
// visible, and a brush cannot be mapped back through it.
bool usableTransform(const QTransform &t)
{
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}) {
        if (!std::isfinite(v))
            return false;
    }
    return t.isInvertible();
}

// Maps the unit square onto the box. With X 10, Y 20, Width 200 and Height 50, the point (0.5,
// 0.5) goes to (110, 45).
QTransform boxTransform(const TSingleBounds &b)
{
    return QTransform(b.Width, 0, 0, b.Height, b.X, b.Y);
}

Qt::PenCapStyle capStyle(W cap)
{
    switch (cap) {
    case W::svg_butt: return Qt::FlatCap;
    case W::svg_round: return Qt::RoundCap;
    case W::svg_square: return Qt::SquareCap;
    default: RaiseSVGError(QStringLiteral("Unknown SVGLineCap"));
    }
}

Qt::PenJoinStyle joinStyle(W join)
{
    switch (join) {
    // Qt has no join for miter-clip or arcs, so both are drawn as a plain miter.
    case W::svg_miter: case W::svg_miter_clip: case W::svg_arcs: return Qt::MiterJoin;
    case W::svg_bevel: return Qt::BevelJoin;
    case W::svg_round: return Qt::RoundJoin;
    default: RaiseSVGError(QStringLiteral("Unknown SVGLineJoin"));
    }
}

} // namespace

// Works in two passes: forward to separate the offsets, backward to bring them under 1 again. The
// result is never empty, since no stops give two transparent ones, and callers rely on that when
// they take the last colour.
QGradientStops SVGGradientStops(const TSVGGradientArray &stops)
{
    QGradientStops result;
    if (stops.empty()) {
        result.append({0.0, QColor(0, 0, 0, 0)});
        result.append({1.0, QColor(0, 0, 0, 0)});
        return result;
    }
    // Below any valid offset, so that a first stop at 0 is not pushed up.
    double previous = -1;
    for (const TSVGGradientStopData &s : stops) {
        double offset = std::clamp(std::isfinite(s.Offset) ? s.Offset : 0.0, 0.0, 1.0);
        // Covers equal and falling offsets alike: 0.5, 0.5 becomes 0.5, 0.500001, and 0.6, 0.3
        // becomes 0.6, 0.600001.
        if (offset <= previous)
            offset = previous + kStopGap;
        result.append({offset, toQColor(s.SVGColor)});
        previous = offset;
    }
    // Stops pushed past the end move back below their successors.
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        // Two stops at 1 leave the first pass as 1 and 1.000001; here the last returns to 1 and
        // the one before it moves to 0.999999.
        const double limit = i + 1 < result.size() ? result[i + 1].first - kStopGap : 1.0;
        if (result[i].first > limit)
            result[i].first = std::max(0.0, limit);
    }
    return result;
}

TSVGGDIPCanvas::TSVGGDIPCanvas(QPainter &painter) : painter_(painter)
{
    painter_.save();
    // Transform and clip must be read before the world transform is reset below: clipPath()
    // answers in the painter's current logical coordinates, and base_ turns it into device
    // coordinates.
    base_ = painter_.worldTransform();
    hasBaseClip_ = painter_.hasClipping();
    if (hasBaseClip_)
        baseClip_ = base_.map(painter_.clipPath());
    baseOpacity_ = painter_.opacity();
    painter_.setWorldTransform(QTransform());
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform);
    painter_.setPen(Qt::NoPen);
}

TSVGGDIPCanvas::~TSVGGDIPCanvas()
{
    painter_.restore();
}

// Qt applies the left factor first, so the SVG transform acts before the painter's own. With a
// scale by 2 over a shift by 100, x = 5 gives 110; the reverse order would give 210.
QTransform TSVGGDIPCanvas::deviceTransform() const
{
    return ToQTransform(transform_) * base_;
}

// An empty slot means there is nothing to paint with. The enum values are the indices, so they
// must fit the 4 by 2 array.
std::optional<QBrush> &TSVGGDIPCanvas::brushSlot(TSVGFillerType filler, TSVGDrawType drawType)
{
    return brushes_[size_t(filler)][size_t(drawType)];
}

// The clip is fixed in device coordinates with the transform of this moment; a later SetTransform
// does not move it. The base clip goes in first because replacing it with the path alone would let
// the picture draw outside its frame.
void TSVGGDIPCanvas::SetClip(const TSVGCanvasPath &path)
{
    QPainterPath device = deviceTransform().map(path.PainterPath());
    clampPath(device, kMaxDeviceCoordinate);
    if (hasBaseClip_) {
        painter_.setClipPath(baseClip_, Qt::ReplaceClip);
        painter_.setClipPath(device, Qt::IntersectClip);
    } else {
        painter_.setClipPath(device, Qt::ReplaceClip);
    }
}

void TSVGGDIPCanvas::IntersectClip(const TSVGCanvasPath &path)
{
    QPainterPath device = deviceTransform().map(path.PainterPath());
    clampPath(device, kMaxDeviceCoordinate);
    painter_.setClipPath(device, Qt::IntersectClip);
}

void TSVGGDIPCanvas::ResetClip()
{
    if (hasBaseClip_)
        painter_.setClipPath(baseClip_, Qt::ReplaceClip);
    else
        painter_.setClipping(false);
}

// Call this after the stroke brush is applied: hasPen_ is taken from the slot as it is now, and
// StrokePath draws nothing without it.
void TSVGGDIPCanvas::SetStroke(const TSVGStrokeData &stroke)
{
    const TSVGDrawType t = TSVGDrawType::dtStroke;
    hasPen_ = brushSlot(FFillerType[size_t(t)], t).has_value();
    // Checked here so that an unknown keyword fails like the pen it would make.
    capStyle(stroke.LineCap);
    joinStyle(stroke.LineJoin);
    stroke_ = stroke;
}

void TSVGGDIPCanvas::ApplySolidColor(TSVGDrawType t)
{
    ++brushesBuilt_;
    brushSlot(TSVGFillerType::ftSolidColor, t) = QBrush(toQColor(FSolidColorData[size_t(t)]));
}

void TSVGGDIPCanvas::ApplyLinearGradient(TSVGDrawType t)
{
    ++brushesBuilt_;
    const TSVGGradientData &g = FGradientData[size_t(t)];
    std::optional<QBrush> &slot = brushSlot(TSVGFillerType::ftLinearGradient, t);
    // Emptied first, so that an early return below leaves no brush instead of the previous one.
    slot.reset();
    // The array holds both x values before both y values: C[0], C[2] is the start and C[1], C[3]
    // the end.
    QPointF start(g.C[0], g.C[2]), end(g.C[1], g.C[3]);
    QTransform transform = ToQTransform(g.gradientTransform);
    if (g.gradientUnits == W::svg_objectBoundingBox) {
        // The gradient runs in the box's own unit square, so its normal stays perpendicular
        // there however the box is stretched.
        const TSingleBounds &b = g.UserBounds;
        // Written as a negated comparison so that NaN is refused along with 0 and negative sizes,
        // before the divisions.
        if (!(b.Width > 0) || !(b.Height > 0))
            return;
        start = QPointF((start.x() - b.X) / b.Width, (start.y() - b.Y) / b.Height);
        end = QPointF((end.x() - b.X) / b.Width, (end.y() - b.Y) / b.Height);
        // Unit square to box first, gradientTransform after it. A start x of 60 in a box with X 10
        // and Width 200 was turned into 0.25 above, and the box transform brings it back to 60.
        transform = boxTransform(b) * transform;
    }
    QLinearGradient gradient(start, end);
    gradient.setSpread(QGradient::PadSpread);
    gradient.setStops(SVGGradientStops(g.GradientArray));
    if (start == end) {
        // No direction: the last colour covers everything.
        slot = QBrush(gradient.stops().last().second);
        return;
    }
    QBrush brush(gradient);
    brush.setTransform(transform);
    slot = brush;
}

void TSVGGDIPCanvas::ApplyRadialGradient(TSVGDrawType t)
{
    ++brushesBuilt_;
    const TSVGGradientData &g = FGradientData[size_t(t)];
    std::optional<QBrush> &slot = brushSlot(TSVGFillerType::ftRadialGradient, t);
    slot.reset();
    // Here the order is centre x, centre y, radius, focus x, focus y, unlike the linear gradient.
    QPointF centre(g.C[0], g.C[1]), focus(g.C[3], g.C[4]);
    double radius = g.C[2];
    QTransform transform = ToQTransform(g.gradientTransform);
    if (g.gradientUnits == W::svg_objectBoundingBox) {
        const TSingleBounds &b = g.UserBounds;
        if (!(b.Width > 0) || !(b.Height > 0))
            return;
        // The radius is divided by the box diagonal over the square root of 2. A 30 by 40 box
        // gives about 35.36, so a radius of 17.68 becomes 0.5 in the unit square.
        const double n = std::sqrt((b.Width * b.Width + b.Height * b.Height) / 2);
        centre = QPointF((centre.x() - b.X) / b.Width, (centre.y() - b.Y) / b.Height);
        focus = QPointF((focus.x() - b.X) / b.Width, (focus.y() - b.Y) / b.Height);
        radius /= n;
        transform = boxTransform(b) * transform;
    }
    const QGradientStops stops = SVGGradientStops(g.GradientArray);
    if (!(radius > 0) || !std::isfinite(radius)) {
        slot = QBrush(stops.last().second);
        return;
    }
    // A focus outside the circle is moved onto its rim, just inside.
    const QPointF d = focus - centre;
    const double distance = std::hypot(d.x(), d.y());
    // With radius 10 and a focus 20 away, the factor is 9.99 / 20 and the focus ends 9.99 from the
    // centre. The distance exceeds a positive number here, so the division cannot be by 0.
    if (distance > radius * 0.999)
        focus = centre + d * (radius * 0.999 / distance);
    QRadialGradient gradient(centre, radius, focus);
    gradient.setSpread(QGradient::PadSpread);
    gradient.setStops(stops);
    QBrush brush(gradient);
    brush.setTransform(transform);
    slot = brush;
}

void TSVGGDIPCanvas::ApplyPattern(TSVGDrawType t)
{
    ++brushesBuilt_;
    const TSVGPatternData &p = FPatternData[size_t(t)];
    std::optional<QBrush> &slot = brushSlot(TSVGFillerType::ftPattern, t);
    slot.reset();
    if (!p.Bitmap || p.Bitmap->isNull())
        return;
    QBrush brush(*p.Bitmap);
    // Bitmap pixels are scaled, then shifted, then put through the matrix. With Factor 0.5 and
    // Offset.X 10, pixel 40 lies at 30 before the matrix.
    const QTransform transform = QTransform::fromScale(p.Factor, p.Factor)
        * QTransform::fromTranslate(p.Offset.X, p.Offset.Y) * ToQTransform(p.Matrix);
    if (!transform.isIdentity())
        brush.setTransform(transform);
    slot = brush;
}

void TSVGGDIPCanvas::fillDevicePath(const QPainterPath &userPath, const QBrush &brush)
{
    if (brush.style() == Qt::SolidPattern && brush.color().alpha() == 0)
        return;
    const QTransform device = deviceTransform();
    if (!usableTransform(device))
        return;
    QPainterPath path = device.map(userPath);
    clampPath(path, kMaxDeviceCoordinate);
    // The transform is set on a copy, so the brush in the slot stays in user space and can be used
    // again under another transform.
    QBrush b = brush;
    if (b.style() != Qt::SolidPattern) {
        const QTransform bt = b.transform() * device;
        if (!usableTransform(bt))
            return;
        b.setTransform(bt);
    }
    painter_.fillPath(path, b);
}

void TSVGGDIPCanvas::FillPath(const TSVGCanvasPath &path)
{
    const TSVGDrawType t = TSVGDrawType::dtFill;
    const std::optional<QBrush> &brush = brushSlot(FFillerType[size_t(t)], t);
    if (!brush)
        return;
    QPainterPath userPath = path.PainterPath();
    userPath.setFillRule(path.FFillRule == W::svg_evenodd ? Qt::OddEvenFill : Qt::WindingFill);
    fillDevicePath(userPath, *brush);
}

// The outline is computed in user units and then filled like any other path, so an uneven scale
// distorts the line width as SVG expects, and gradients and patterns work on strokes too.
void TSVGGDIPCanvas::StrokePath(const TSVGCanvasPath &path)
{
    const TSVGDrawType t = TSVGDrawType::dtStroke;
    const std::optional<QBrush> &brush = brushSlot(FFillerType[size_t(t)], t);
    // A width of 0 (or less) strokes nothing; Qt would draw a one-pixel line.
    if (!hasPen_ || !brush || !(stroke_.Width > 0))
        return;
    if (brush->style() == Qt::SolidPattern && brush->color().alpha() == 0)
        return;
    QPainterPath userPath = path.PainterPath();
    clampPath(userPath, kMaxUserCoordinate);
    const double width = std::min(stroke_.Width, kMaxUserCoordinate);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(capStyle(stroke_.LineCap));
    stroker.setJoinStyle(joinStyle(stroke_.LineJoin));
    // Qt clips a miter at the limit times the width from the join point, the SVG ratio
    // measures twice that distance.
    stroker.setMiterLimit(stroke_.Miterlimit / 2);
    const std::vector<double> &dashes = stroke_.Dash.Arr;
    double period = 0;
    bool usable = !dashes.empty();
    // One negative or non-finite entry makes the whole stroke solid, as does a pattern whose
    // entries are all 0.
    for (double d : dashes) {
        if (!(d >= 0) || !std::isfinite(d))
            usable = false;
        period += d;
    }
    // Estimates the number of entries used along the path: a length of 1000 with the pattern 5, 5
    // gives 1000 / 10 * 2 = 200.
    if (usable && period > 0 && userPath.length() / period * double(dashes.size()) <= kMaxDashes) {
        QList<qreal> pattern;
        // Qt measures dashes and their offset in pen widths, so a dash of 8 on a line of width 4
        // is passed as 2.
        for (double d : dashes)
            pattern.append(d / width);
        stroker.setDashPattern(pattern);
        stroker.setDashOffset(clampCoordinate(stroke_.Dash.Offset, kMaxUserCoordinate) / width);
    }
    QPainterPath outline = stroker.createStroke(userPath);
    // Winding keeps the places solid where the outline overlaps itself; odd-even would cut holes
    // there.
    outline.setFillRule(Qt::WindingFill);
    fillDevicePath(outline, *brush);
}

void TSVGGDIPCanvas::DrawImage(const TSVGCanvasImage &image, const TSingleBounds &bounds, double opacity)
{
    const auto *qtImage = dynamic_cast<const TSVGGDIPImage *>(&image);
    if (!qtImage || qtImage->Image().isNull())
        return;
    for (double v : {bounds.X, bounds.Y, bounds.Width, bounds.Height}) {
        if (!std::isfinite(v) || std::fabs(v) > kMaxUserCoordinate)
            return;
    }
    const QTransform device = deviceTransform();
    if (!usableTransform(device) || !(bounds.Width > 0) || !(bounds.Height > 0))
        return;
    // An image too far out is dropped, not clamped, since moving its corners would change its
    // scale.
    const QRectF mapped = device.mapRect(QRectF(bounds.X, bounds.Y, bounds.Width, bounds.Height));
    if (std::fabs(mapped.left()) > kMaxDeviceCoordinate || std::fabs(mapped.right()) > kMaxDeviceCoordinate
        || std::fabs(mapped.top()) > kMaxDeviceCoordinate || std::fabs(mapped.bottom()) > kMaxDeviceCoordinate)
        return;
    painter_.save();
    // The one place where the painter carries the full transform, as drawImage takes a rectangle
    // in user units; the restore brings back identity for the path methods.
    painter_.setWorldTransform(device);
    painter_.setOpacity(baseOpacity_ * std::clamp(opacity, 0.0, 1.0));
    painter_.drawImage(QRectF(bounds.X, bounds.Y, bounds.Width, bounds.Height), qtImage->Image());
    painter_.restore();
}

std::unique_ptr<TSVGCanvas> TSVGGDIPCanvasClass::CreateCanvas(QPainter *painter) const
{
    if (!painter)
        RaiseSVGError(QStringLiteral("No painter to draw the picture on"));
    return std::make_unique<TSVGGDIPCanvas>(*painter);
}

// One shared instance serves all callers; the language guarantees that the static is initialised
// once, even with several threads.
std::shared_ptr<const TSVGCanvasClass> DefaultSVGCanvasClass()
{
    static const std::shared_ptr<const TSVGCanvasClass> canvasClass = std::make_shared<TSVGGDIPCanvasClass>();
    return canvasClass;
}

} // namespace tarmin::report
