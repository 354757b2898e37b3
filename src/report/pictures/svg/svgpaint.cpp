/*
 * Turns gradients and patterns into plain data for painting one element, the user. A gradient
 * notes the user's bounds, collects its stops and works out its coordinates against those bounds.
 * A pattern picks a pixel size for its tile, renders its own children into an image and returns
 * that with placement data. GetGradientData and GetPatternData set FUser first, since coordinate()
 * and GetViewBox() read it later. While a tile is painted, paintingTile_ changes what Options()
 * reports, and a guard takes that state back.
 */
#include "report/pictures/svg/svgelements.h"

#include "common/rounding.h"

#include <QPainter>

#include <cmath>

namespace tarmin::report {

namespace {

using A = TSVGAttribute;
using E = TSVGElement;
using W = TSVGSpecificWord;

// Restores the pattern's ordinary state after a tile, also when painting raises.
class TileGuard {
public:
    TileGuard(bool &flag, std::vector<const Tel_pattern *> &stack, const Tel_pattern *pattern)
        : flag_(flag), stack_(stack)
    {
        flag_ = true;
        stack_.push_back(pattern);
    }
    ~TileGuard()
    {
        flag_ = false;
        stack_.pop_back();
    }
    TileGuard(const TileGuard &) = delete;
    TileGuard &operator=(const TileGuard &) = delete;

private:
    bool &flag_;
    std::vector<const Tel_pattern *> &stack_;
};

// Builds paths from the top down, a parent before its children. A nested pattern is passed over
// with its whole subtree, so its content does not become part of this tile.
void constructTile(TSVGElementObj &e)
{
    for (int i = 0; i < e.GetCount(); ++i) {
        TSVGElementObj *child = e.GetItem(i);
        if (child->Element() == E::el_pattern)
            continue;
        child->ConstructPath();
        constructTile(*child);
    }
}

} // namespace

// An empty href makes the gradient its own stop source, and "#id" names another element in the
// document. The lookup runs once and its result is kept in FHrefObj, so a later change of href has
// no effect here. Without a source or without stops the result is empty.
TSVGGradientArray TSVGGradient::GetStops(double opacity)
{
    if (!hrefResolved_) {
        hrefResolved_ = true;
        const QString href = atString(A::at_href);
        if (href.isEmpty())
            FHrefObj = this;
        else if (href.startsWith(QLatin1Char('#')) && FRoot)
            FHrefObj = FRoot->FindByID(href.mid(1));
    }
    TSVGGradientArray stops;
    if (!FHrefObj)
        return stops;
    for (int i = 0; i < FHrefObj->GetCount(); ++i) {
        // Only stops give colours; other children of the stop source are passed over.
        if (auto *stop = dynamic_cast<Tel_stop *>(FHrefObj->GetItem(i))) {
            TSVGGradientStopData data = stop->GetStopData();
            // An offset below one before it counts as that one (no gradient runs backwards).
            if (!stops.empty())
                data.Offset = std::max(data.Offset, stops.back().Offset);
            stops.push_back(data);
        }
    }
    if (stops.empty())
        return stops;
    // The ends are padded with copies of the outer stops so that the list spans 0 to 1. Offsets
    // 0.2 and 0.8 become 0, 0.2, 0.8, 1, and a single stop at 0.3 becomes three stops of one
    // colour.
    if (stops.front().Offset > 0) {
        TSVGGradientStopData first = stops.front();
        first.Offset = 0;
        stops.insert(stops.begin(), first);
    }
    if (stops.back().Offset < 1) {
        TSVGGradientStopData last = stops.back();
        last.Offset = 1;
        stops.push_back(last);
    }
    stops.front().Offset = 0;
    stops.back().Offset = 1;
    for (TSVGGradientStopData &s : stops)
        s.SVGColor.Alpha *= opacity;
    return stops;
}

// The overrides for linear and radial gradients call this before anything else, because
// coordinate() needs FUser. When both transform attributes are set, transform wins over
// gradientTransform.
TSVGGradientData TSVGGradient::GetGradientData(TSVGElementObj *user, double opacity)
{
    FUser = user;
    TSVGGradientData data;
    user->GetBounds(data.UserBounds);
    data.gradientUnits = atSpecificWord(A::at_gradientUnits);
    data.spreadMethod = atSpecificWord(A::at_spreadMethod);
    data.gradientTransform = IsAttrSet(A::at_transform) ? atMatrix(A::at_transform) : atMatrix(A::at_gradientTransform);
    data.GradientArray = GetStops(opacity);
    return data;
}

// Percentages are relative to the user's box, so the box origin is added to them: a percentage
// that atLength gives as 50, on a box starting at X 20, becomes 70. Other lengths are returned
// unchanged.
double TSVGGradient::coordinate(TSVGAttribute a, bool horizontal)
{
    double v = atLength(a);
    if (atIsPercent(a))
        v += horizontal ? FUser->Bounds().X : FUser->Bounds().Y;
    return v;
}

TSVGGradientData Tel_linearGradient::GetGradientData(TSVGElementObj *user, double opacity)
{
    TSVGGradientData data = TSVGGradient::GetGradientData(user, opacity);
    data.FillerType = TSVGFillerType::ftLinearGradient;
    if (data.gradientUnits == W::svg_objectBoundingBox) {
        for (A a : {A::at_x1, A::at_y1, A::at_x2, A::at_y2})
            GetAttrObj(a).PartToPercent();
    }
    // Both x values come before both y values, unlike the radial layout, which goes centre,
    // radius, focus, focal radius.
    data.C = {coordinate(A::at_x1, true), coordinate(A::at_x2, true), coordinate(A::at_y1, false),
              coordinate(A::at_y2, false), 0, 0};
    return data;
}

TSVGGradientData Tel_radialGradient::GetGradientData(TSVGElementObj *user, double opacity)
{
    TSVGGradientData data = TSVGGradient::GetGradientData(user, opacity);
    data.FillerType = TSVGFillerType::ftRadialGradient;
    if (data.gradientUnits == W::svg_objectBoundingBox) {
        for (A a : {A::at_cx, A::at_cy, A::at_fr, A::at_fx, A::at_fy, A::at_r})
            GetAttrObj(a).PartToPercent();
    }
    const double cx = coordinate(A::at_cx, true);
    const double cy = coordinate(A::at_cy, false);
    // A focus coordinate that is not set falls back to the centre, each axis on its own. The radii
    // below use atLength directly, as a size must not have the box origin added.
    const double fx = IsAttrSet(A::at_fx) ? coordinate(A::at_fx, true) : cx;
    const double fy = IsAttrSet(A::at_fy) ? coordinate(A::at_fy, false) : cy;
    data.C = {cx, cy, atLength(A::at_r), fx, fy, atLength(A::at_fr)};
    return data;
}

Tel_pattern::Tel_pattern() : Tel_svg(E::el_pattern)
{
    FPattern = this;
}

// Starts from the options of the base element rather than those of Tel_svg. Painting and matrix
// handling are added just while GetPatternData renders the tile.
TSVGElementOptionSet Tel_pattern::Options() const
{
    TSVGElementOptionSet o = TSVGElementObj::Options();
    if (paintingTile_) {
        o.Include(TSVGElementOptions::eoPaint);
        o.Include(TSVGElementOptions::eoMatrix);
    }
    return o;
}

// Multiplies the pattern's own attributes, so 0.5 and 0.5 give 0.25. The opacity from the user is
// applied later, to the finished bitmap.
double Tel_pattern::CalcFillOpacity()
{
    return atAlpha(A::at_fill_opacity) * atAlpha(A::at_opacity);
}

double Tel_pattern::CalcStrokeOpacity()
{
    return atAlpha(A::at_stroke_opacity) * atAlpha(A::at_opacity);
}

bool Tel_pattern::IsForceLengthToPercent()
{
    return atSpecificWord(A::at_patternUnits) == W::svg_objectBoundingBox;
}

TSingleBounds Tel_pattern::GetViewBox()
{
    if (IsAttrSet(A::at_viewBox) || !FUser || atSpecificWord(A::at_patternUnits) != W::svg_objectBoundingBox)
        return Tel_svg::GetViewBox();
    return MakeBounds(0, 0, atLengthAuto(A::at_width, FUser->Bounds().Width),
                      atLengthAuto(A::at_height, FUser->Bounds().Height));
}

// Enlarges small tiles so that they are rendered with enough pixels: a 10 by 10 tile gets 70 / 10
// = 7, a 100 by 100 tile stays at 1. The factor is reset before the lengths are read, because they
// depend on it.
void Tel_pattern::CalcPatternFactor()
{
    FPatternFactor = 1;
    const double w = atLengthAuto(A::at_width), h = atLengthAuto(A::at_height);
    const double area = w * h;
    if (area > 0 && std::isfinite(area))
        FPatternFactor = std::max(70 / std::sqrt(area), 1.0);
}

// Each early return hands back data without a bitmap, which is how a pattern that cannot be
// rendered shows. The negated comparisons also catch sizes that are not numbers.
TSVGPatternData Tel_pattern::GetPatternData(TSVGElementObj *user, double opacity)
{
    FUser = user;
    CalcPatternFactor();
    TSVGPatternData data;
    data.Width = atLengthAuto(A::at_width);
    data.Height = atLengthAuto(A::at_height);
    if (!(data.Width > 0) || !(data.Height > 0) || !std::isfinite(data.Width * data.Height))
        return data;
    // A tile beyond the pixel limit is rendered at a lower resolution instead.
    if (data.Width * data.Height > kMaxSVGPatternPixels) {
        // The square root spreads the cut over both sides: an area four times the limit halves the
        // factor. The lengths must be read again to take up the new factor.
        FPatternFactor *= std::sqrt(kMaxSVGPatternPixels / (data.Width * data.Height));
        data.Width = atLengthAuto(A::at_width);
        data.Height = atLengthAuto(A::at_height);
    }
    // Rounding can bring a thin tile down to zero pixels, or push the area slightly over the
    // limit, hence the one percent of slack.
    const int pixelsWide = roundToInt(data.Width), pixelsHigh = roundToInt(data.Height);
    if (pixelsWide <= 0 || pixelsHigh <= 0 || double(pixelsWide) * pixelsHigh > kMaxSVGPatternPixels * 1.01)
        return data;
    if (IsAttrSet(A::at_patternTransform))
        data.Matrix = atMatrix(A::at_patternTransform);
    else if (IsAttrSet(A::at_transform))
        data.Matrix = atMatrix(A::at_transform);
    const bool boxUnits = atSpecificWord(A::at_patternUnits) == W::svg_objectBoundingBox;
    data.x = atLength(A::at_x) + (boxUnits ? user->Bounds().X : 0);
    data.y = atLength(A::at_y) + (boxUnits ? user->Bounds().Y : 0);
    // Divides the factor out again to get the tile's unenlarged size. An offset of 25 with a tile
    // 10 wide is reduced to 5, while smaller and negative offsets stay as they are.
    const double tileW = data.Width / FPatternFactor, tileH = data.Height / FPatternFactor;
    data.Offset = MakePoint(data.x >= tileW ? std::fmod(data.x, tileW) : data.x,
                            data.y >= tileH ? std::fmod(data.y, tileH) : data.y);
    data.Factor = 1 / FPatternFactor;
    auto bitmap = std::make_shared<QImage>(pixelsWide, pixelsHigh, QImage::Format_ARGB32_Premultiplied);
    if (bitmap->isNull())
        return data;
    bitmap->fill(0);
    {
        // The guard comes first because the steps after it rely on the tile options. The painter
        // is declared later, so it ends before the guard does and before the pixel bytes are
        // changed below.
        TileGuard guard(paintingTile_, FRoot->PatternStack(), this);
        ResetRootMatrix();
        constructTile(*this);
        for (int i = 0; i < GetCount(); ++i)
            GetItem(i)->ClarifyBounds();
        QPainter painter(bitmap.get());
        painter.setRenderHint(QPainter::Antialiasing);
        Tel_svg::PaintTo(&painter);
    }
    ResetRootMatrix();
    // The pixels are premultiplied, so colour and alpha bytes are all scaled alike: at opacity 0.5
    // a byte of 200 becomes 100.
    if (opacity < 1) {
        for (int y = 0; y < bitmap->height(); ++y) {
            uchar *line = bitmap->scanLine(y);
            for (qsizetype i = 0; i < bitmap->bytesPerLine(); ++i)
                line[i] = uchar(roundToInt(line[i] * std::max(opacity, 0.0)));
        }
    }
    data.Bitmap = std::move(bitmap);
    return data;
}

} // namespace tarmin::report
