/*
 * Turns SVG text into an element tree with geometry and paints it through a canvas. Loading ends
 * in Prepare, which resolves styles, expands use references, builds paths, evaluates switches and
 * computes bounds, in that order. PaintTo prepares again only if no preparation holds for the
 * present external settings, then computes the matrices and walks the tree. The root holds what
 * the elements share: lookup by id, decoded images, and the stacks and counters that bound use
 * expansion and pattern tiles.
 */
#include "report/pictures/svg/svgelements.h"

#include "common/boundedread.h"
#include "report/pictures/svg/svgxml.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QPainter>

#include <cmath>

namespace tarmin::report {

namespace {

using A = TSVGAttribute;
using E = TSVGElement;
using O = TSVGElementOptions;
using W = TSVGSpecificWord;

// Resets the canvas transform and clip of an element's paint, also when a step raises.
class PaintReset {
public:
    explicit PaintReset(TSVGCanvas &canvas) : canvas_(canvas) {}
    ~PaintReset()
    {
        canvas_.ResetTransform();
        canvas_.ResetClip();
    }
    PaintReset(const PaintReset &) = delete;
    PaintReset &operator=(const PaintReset &) = delete;

private:
    TSVGCanvas &canvas_;
};

// Counts the element itself as well, so a leaf gives 1.
int subtreeSize(const TSVGElementObj &e)
{
    int n = 1;
    for (int i = 0; i < e.GetCount(); ++i)
        n += subtreeSize(*e.GetItem(i));
    return n;
}

int subtreeHeight(const TSVGElementObj &e)
{
    int h = 0;
    for (int i = 0; i < e.GetCount(); ++i)
        h = std::max(h, subtreeHeight(*e.GetItem(i)));
    return h + 1;
}

// Counts the element and its ancestors, so the root has depth 1.
int depthOf(const TSVGElementObj *e)
{
    int d = 0;
    for (; e; e = e->Parent())
        ++d;
    return d;
}

bool isAncestorOrSelf(const TSVGElementObj *candidate, const TSVGElementObj *e)
{
    for (; e; e = e->Parent()) {
        if (e == candidate)
            return true;
    }
    return false;
}

void markUseContent(TSVGElementObj &e)
{
    e.ForEach([](TSVGElementObj &x) { x.SetUseContent(); });
}

TSVGLocaleProvider &localeProvider()
{
    // A static inside the function is made on first use, so it is ready whatever the order in
    // which other globals start. While it is empty the system locale counts.
    static TSVGLocaleProvider provider;
    return provider;
}

// The geometry of a subtree, not entering patterns (they build their content when painted).
void constructWalk(TSVGElementObj &e)
{
    e.ConstructPath();
    for (int i = 0; i < e.GetCount(); ++i) {
        TSVGElementObj *child = e.GetItem(i);
        if (child->Element() != E::el_pattern)
            constructWalk(*child);
    }
}

void switchWalk(TSVGElementObj &e)
{
    // The element decides first, because its decision sets which children are switched on; those
    // left off are not entered.
    e.EvaluateSwitch();
    for (int i = 0; i < e.GetCount(); ++i) {
        TSVGElementObj *child = e.GetItem(i);
        if (child->SwitchedOn())
            switchWalk(*child);
    }
}

TSVGColor transparent()
{
    return {0, 0, 0, 0};
}

} // namespace

void SetSVGLocaleProvider(TSVGLocaleProvider provider)
{
    localeProvider() = std::move(provider);
}

QString SVGSystemLocaleName()
{
    if (localeProvider())
        return localeProvider()().toLower();
    // Brings Qt's form into the one SVG uses: "en_US" becomes "en-us". Lower case matters, since
    // EvaluateSwitch compares with lowered text.
    return QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-')).left(255).toLower();
}

// Drawable elements.

void TSVGBaseObj::NewPath()
{
    FPath = CanvasClass().CreatePath();
}

void TSVGBaseObj::ConstructPath()
{
    // An element without geometry of its own drops the path of an earlier preparation, and a null
    // path makes PaintToGraphics return at once.
    FPath.reset();
}

void TSVGBaseObj::CalcSelfBounds(TSingleBounds &bounds)
{
    bounds = FPath ? FPath->Bounds() : TSingleBounds();
}

void TSVGBaseObj::AssignTo(TSVGElementObj &dest) const
{
    TSVGElementObj::AssignTo(dest);
}

void TSVGBaseObj::PaintToPath(TSVGCanvasPath &path)
{
    if (FPath)
        path.AddPath(*FPath, false);
}

void TSVGBaseObj::ApplyClipAndTransform(TSVGCanvas &canvas)
{
    FCanvasClipList.clear();
    // Collects the clip paths from this element up to the nearest svg element, which is itself
    // left out; a reference that finds no clipPath is passed over.
    for (TSVGElementObj *e = this; e && !dynamic_cast<Tel_svg *>(e); e = e->Parent()) {
        if (!dynamic_cast<TSVGBaseObj *>(e) || !e->GetIsAttrEnabled(A::at_clip_path))
            continue;
        const QString id = e->atURI(A::at_clip_path);
        auto *clip = dynamic_cast<Tel_clipPath *>(FRoot ? FRoot->FindByID(id) : nullptr);
        if (!clip)
            continue;
        // A copy is needed because the clipPath keeps a single transformed path: a second element
        // in this chain with the same clip but another box would replace it.
        std::unique_ptr<TSVGCanvasPath> copy = clip->GetInnerClipPath(e->Bounds(), e->InnerMatrix()).Clone();
        copy->FMatrix = clip->CompleteMatrix();
        // Inserting at the front puts the outermost clip first, so the loop below sets that one
        // and narrows it with each inner one.
        FCanvasClipList.insert(FCanvasClipList.begin(), std::move(copy));
    }
    for (size_t i = 0; i < FCanvasClipList.size(); ++i) {
        canvas.SetTransform(FCanvasClipList[i]->FMatrix);
        if (i == 0)
            canvas.SetClip(*FCanvasClipList[i]);
        else
            canvas.IntersectClip(*FCanvasClipList[i]);
    }
    // Each clip was set under its own matrix, so the element's matrix has to come last to be in
    // force for painting.
    canvas.SetTransform(FCompleteMatrix);
}

// Sets one draw type's paint: a gradient or pattern found by its id, or a plain colour. Whatever
// cannot be resolved, such as an id that finds nothing, becomes transparent and not the colour
// left from an earlier call.
void TSVGBaseObj::SetPaint(TSVGCanvas &canvas, TSVGDrawType drawType, const TSVGPaint &paint, double opacity)
{
    if (paint.SW == W::qnv_URI) {
        TSVGElementObj *server = FRoot ? FRoot->FindByID(paint.URI) : nullptr;
        if (auto *gradient = dynamic_cast<TSVGGradient *>(server)) {
            canvas.SetGradient(drawType, gradient->GetGradientData(this, opacity));
            return;
        }
        if (auto *pattern = dynamic_cast<Tel_pattern *>(server)) {
            // A pattern painting itself, or nested too deep, paints nothing.
            auto &stack = FRoot->PatternStack();
            const bool inUse = std::find(stack.begin(), stack.end(), pattern) != stack.end();
            if (!inUse && int(stack.size()) < kMaxSVGPatternNesting && FRoot->PatternTiles() < kMaxSVGPatternTiles) {
                // The tile is counted before it is made, so patterns painted inside it already see
                // the higher count.
                ++FRoot->PatternTiles();
                canvas.SetPattern(drawType, pattern->GetPatternData(this, opacity));
                return;
            }
        }
        canvas.SetSolidColor(drawType, transparent());
        return;
    }
    if (paint.SW != W::qnv_RGBA) {
        canvas.SetSolidColor(drawType, transparent());
        return;
    }
    // Opacity goes into the alpha: alpha 0.5 at opacity 0.5 gives 0.25.
    canvas.SetSolidColor(drawType, {paint.R, paint.G, paint.B, paint.Alpha * opacity});
}

void TSVGBaseObj::PaintGeometry(TSVGCanvas &canvas)
{
    canvas.PaintPath(FPath.get(), atSpecificWord(A::at_fill_rule));
}

void TSVGBaseObj::PaintToGraphics(TSVGCanvas &canvas)
{
    if (!FPath)
        return;
    PaintReset reset(canvas);
    ApplyClipAndTransform(canvas);
    SetPaint(canvas, TSVGDrawType::dtFill, atPaint(A::at_fill), CalcFillOpacity());
    SetPaint(canvas, TSVGDrawType::dtStroke, atPaint(A::at_stroke), CalcStrokeOpacity());
    TSVGStrokeData stroke;
    stroke.Width = atLengthInherit(A::at_stroke_width);
    // A miter limit below 1 has no meaning in SVG, so it is raised to 1.
    stroke.Miterlimit = std::max(atNumberInherit(A::at_stroke_miterlimit), 1.0);
    stroke.LineCap = atSpecificWord(A::at_stroke_linecap);
    stroke.LineJoin = atSpecificWord(A::at_stroke_linejoin);
    stroke.Dash.Offset = atLengthInherit(A::at_stroke_dashoffset);
    stroke.Dash.Arr = atLengthListNoneInherit(A::at_stroke_dasharray);
    // SVG repeats an odd dash list to make it even: 5 3 2 becomes 5 3 2 5 3 2. The count is taken
    // before the loop because the list grows within it.
    if (stroke.Dash.Arr.size() % 2 == 1) {
        const size_t n = stroke.Dash.Arr.size();
        for (size_t i = 0; i < n; ++i)
            stroke.Dash.Arr.push_back(stroke.Dash.Arr[i]);
    }
    canvas.SetStroke(stroke);
    PaintGeometry(canvas);
}

// Shapes.

void Tel_rect::ConstructPath()
{
    NewPath();
    const double w = atLengthAuto(A::at_width), h = atLengthAuto(A::at_height);
    double rx = atLengthAuto(A::at_rx), ry = atLengthAuto(A::at_ry);
    // A negative radius counts as absent, and a box without area draws nothing.
    const bool hasRX = IsAttrSet(A::at_rx) && rx >= 0;
    const bool hasRY = IsAttrSet(A::at_ry) && ry >= 0;
    // A radius given alone serves for both axes, and it is copied before the limits below apply:
    // with a box of 100 by 40 and only rx 80, both start at 80 and end as 50 and 20.
    if (!hasRX)
        rx = hasRY ? ry : 0;
    else if (!hasRY)
        ry = rx;
    rx = std::min(w / 2, rx);
    ry = std::min(h / 2, ry);
    if (w > 0 && h > 0)
        FPath->AddRectangle(atLength(A::at_x), atLength(A::at_y), w, h, rx, ry);
    FObjBounds = FPath->Bounds();
}

void Tel_circle::ConstructPath()
{
    NewPath();
    const double r = atLength(A::at_r);
    // Without a positive radius the path stays empty but not null, and the bounds are those of an
    // empty path.
    if (r > 0)
        FPath->AddCircle(atLength(A::at_cx), atLength(A::at_cy), r);
    FObjBounds = FPath->Bounds();
}

void Tel_ellipse::ConstructPath()
{
    NewPath();
    const double rx = atLengthAuto(A::at_rx), ry = atLengthAuto(A::at_ry);
    // Taking the smaller radius means that one of zero or less is enough to leave the path empty.
    if (std::min(rx, ry) > 0)
        FPath->AddEllipse(atLength(A::at_cx), atLength(A::at_cy), rx, ry);
    FObjBounds = FPath->Bounds();
}

void Tel_line::ConstructPath()
{
    NewPath();
    FPath->AddLine(atLength(A::at_x1), atLength(A::at_y1), atLength(A::at_x2), atLength(A::at_y2));
    FObjBounds = FPath->Bounds();
}

void Tel_polyline::ConstructPath()
{
    // Without points the path stays null, so nothing is painted, and the bounds are reset by hand
    // since there is no path to ask.
    FPath.reset();
    FPoints = atPoints();
    if (FPoints.empty()) {
        FObjBounds = TSingleBounds();
        return;
    }
    NewPath();
    // Joins neighbours, so n points give n - 1 lines and a single point gives none.
    for (size_t i = 1; i < FPoints.size(); ++i)
        FPath->AddLine(FPoints[i - 1], FPoints[i]);
    // Polygons share this method and differ only in the closed figure.
    if (FElement == E::el_polygon)
        FPath->CloseFigure();
    FObjBounds = FPath->Bounds();
}

// Containers.

void Tel_switch::EvaluateSwitch()
{
    bool anyLanguage = false;
    for (auto &child : FItems) {
        if (child->GetIsAttrEnabled(A::at_systemLanguage) && child->IsAttrSet(A::at_systemLanguage))
            anyLanguage = true;
    }
    // Without a language condition on a child, the children's switches stay as they are.
    if (!anyLanguage)
        return;
    const QString locale = SVGSystemLocaleName();
    // For locale "en-us" the language is "en". A locale without a dash leaves it empty, and only
    // an exact match or the catch-all can then apply.
    const qsizetype dash = locale.indexOf(QLatin1Char('-'));
    const QString language = dash >= 0 ? locale.left(dash) : QString();
    // All children go off first, also those without a language condition, so at most one is on
    // afterwards; if nothing matches, none is.
    for (auto &child : FItems)
        child->SetSwitchedOn(false);
    TSVGElementObj *languageMatch = nullptr;
    TSVGElementObj *catchAll = nullptr;
    for (auto &child : FItems) {
        if (!child->GetIsAttrEnabled(A::at_systemLanguage) || !child->IsAttrSet(A::at_systemLanguage))
            continue;
        for (const QString &item : SplitTrimmedList(child->atString(A::at_systemLanguage), QLatin1Char(','))) {
            const QString lower = item.toLower();
            // An exact match ends the search even after a match by language: with locale "en-us",
            // a child for "en" gives way to a later one for "en-us".
            if (lower == locale) {
                child->SetSwitchedOn(true);
                return;
            }
            if (!languageMatch && lower == language && !language.isEmpty())
                languageMatch = child.get();
            else if (!languageMatch && lower == QLatin1String("catch-all"))
                catchAll = child.get();
        }
    }
    // The first child that matches by language comes before the catch-all, wherever the two stand.
    if (languageMatch)
        languageMatch->SetSwitchedOn(true);
    else if (catchAll)
        catchAll->SetSwitchedOn(true);
}

void Tel_use::Construct()
{
    // Preparing runs this again, so the content of the former expansion goes first and does not
    // pile up.
    ClearItems();
    if (!hrefResolved_) {
        // Marked before the lookup, so a reference that finds nothing is not looked up again
        // either.
        hrefResolved_ = true;
        const QString href = atString(A::at_href);
        // Only references within the document, "#id", are followed; mid(1) drops the hash.
        if (href.startsWith(QLatin1Char('#')) && FRoot)
            FHrefObj = FRoot->FindByID(href.mid(1));
    }
    if (!FHrefObj || !FRoot)
        return;
    // A reference to itself, to an ancestor or to one being expanded would never end; the
    // element count and the nesting stay within what the reader itself accepts.
    auto &stack = FRoot->UseStack();
    if (isAncestorOrSelf(FHrefObj, this) || std::find(stack.begin(), stack.end(), FHrefObj) != stack.end())
        return;
    // The extra one is the group added below: a target of 5 elements is charged as 6. The depth
    // check adds one for the same group, so a use at depth 3 with a target of height 2 reaches 6.
    const int size = subtreeSize(*FHrefObj) + 1;
    if (FRoot->UseElementCount() + size > kMaxSVGUseElements
        || depthOf(this) + subtreeHeight(*FHrefObj) + 1 > kMaxSVGNesting)
        return;
    // Charged before cloning, so uses nested in the clone are weighed against a total that already
    // holds this one.
    FRoot->UseElementCount() += size;
    TSVGElementObj *group = AddChild(std::make_unique<Tel_g>());
    // The x and y of the use become a translation on the group, which moves the clone without
    // touching its own attributes.
    TSVGTransform shift = IdentityTransform();
    shift.e = atLength(A::at_x);
    shift.f = atLength(A::at_y);
    group->GetAttrObj(A::at_transform).SetTransform(shift);
    TSVGElementObj *clone = FHrefObj->Clone(group);
    // Marked after cloning, so that the mark reaches the clone as well as the group.
    markUseContent(*group);
    if (!clone)
        return;
    // While the target is on the stack, a use inside the clone that names it again is refused. It
    // is taken off on failure too, or later uses of the same target would be refused as well.
    stack.push_back(FHrefObj);
    try {
        clone->ClarifyUses();
    } catch (...) {
        stack.pop_back();
        throw;
    }
    stack.pop_back();
}

void Tel_use::PaintToPath(TSVGCanvasPath &path)
{
    if (auto *target = dynamic_cast<TSVGBaseObj *>(FHrefObj))
        target->PaintToPath(path);
}

void Tel_use::PaintToGraphics(TSVGCanvas &canvas)
{
    if (auto *first = dynamic_cast<TSVGBaseObj *>(GetItem(0)))
        first->PaintToGraphics(canvas);
}

// Images.

QByteArray DecodeBase64(const QString &text)
{
    static const QByteArray alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QByteArray in;
    in.reserve(text.size());
    for (QChar c : text) {
        // Line breaks and blanks inside the data are layout, as editors wrap long URIs.
        if (c.unicode() > ' ')
            in.append(char(c.unicode() < 256 ? c.unicode() : 0));
    }
    // The padding is counted as it is cut, because the leftover bits at the end are treated
    // differently when there was none.
    int padding = 0;
    while (!in.isEmpty() && in.endsWith('=')) {
        in.chop(1);
        ++padding;
    }
    QByteArray out;
    out.reserve(in.size() * 3 / 4 + 1);
    uint32_t bits = 0;
    int count = 0;
    for (char ch : in) {
        const qsizetype v = alphabet.indexOf(ch);
        // Each character adds six bits, and an unknown one counts as 0, so the bytes after it keep
        // their places.
        bits = (bits << 6) | uint32_t(v < 0 ? 0 : v);
        if (++count == 4) {
            out.append(char((bits >> 16) & 0xFF));
            out.append(char((bits >> 8) & 0xFF));
            out.append(char(bits & 0xFF));
            bits = 0;
            count = 0;
        }
    }
    // Two leftover characters hold 12 bits: one byte and four spare bits. "TQ==" gives the byte
    // 77; unpadded "TR" gives 77 and then 16, as its spare bits are not zero.
    if (count == 2) {
        out.append(char((bits >> 4) & 0xFF));
        if (padding == 0 && (bits & 0xF))
            out.append(char((bits & 0xF) << 4));
    } else if (count == 3) {
        out.append(char((bits >> 10) & 0xFF));
        out.append(char((bits >> 2) & 0xFF));
        if (padding == 0 && (bits & 0x3))
            out.append(char((bits & 0x3) << 6));
    }
    return out;
}

void Tel_image::LoadImage()
{
    const QString href = atString(A::at_href);
    const qsizetype semicolon = href.indexOf(QLatin1Char(';'));
    // Only data: a picture opened from a file took in the files beside it as it was opened,
    // and one from a template or a prepared report reads no file and no address.
    QByteArray bytes;
    // The first semicolon has to start ";base64,", which is 8 characters long. The length is
    // checked on the encoded text, four characters for three bytes, so oversized data is turned
    // down before it is decoded.
    if (href.startsWith(QLatin1String("data:")) && semicolon >= 0 && href.mid(semicolon, 8) == QLatin1String(";base64,")
        && href.size() - semicolon - 8 <= kMaxSVGImageBytes / 3 * 4 + 4)
        bytes = DecodeBase64(href.mid(semicolon + 8));
    if (!bytes.isEmpty() && FRoot)
        FLoaded->image = FRoot->ImageOf(bytes);
}

void Tel_image::AssignTo(TSVGElementObj &dest) const
{
    // The copy takes over FLoaded itself, so clones made for a use share the image and the mark
    // that loading was tried.
    TSVGBaseObj::AssignTo(dest);
    if (auto *image = dynamic_cast<Tel_image *>(&dest))
        image->FLoaded = FLoaded;
}

void Tel_image::ConstructPath()
{
    TSVGBaseObj::ConstructPath();
    if (!FLoaded->tried) {
        // Set before loading, so an image that fails is not tried again at the next preparation.
        FLoaded->tried = true;
        LoadImage();
    }
    if (const TSVGCanvasImage *image = Image()) {
        // The image's own size has to be supplied before the bounds are read below, as it stands
        // in for a width or height left auto.
        atSetLengthAuto(A::at_width, image->GetWidth());
        atSetLengthAuto(A::at_height, image->GetHeight());
    }
    FObjBounds = MakeBounds(atLength(A::at_x), atLength(A::at_y), atLengthAuto(A::at_width),
                            atLengthAuto(A::at_height));
}

void Tel_image::PaintToGraphics(TSVGCanvas &canvas)
{
    const TSVGCanvasImage *image = Image();
    if (!image)
        return;
    PaintReset reset(canvas);
    ApplyClipAndTransform(canvas);
    canvas.DrawImage(*image, FObjBounds, CalcFillOpacity());
}

// Clip paths.

const TSVGCanvasPath &Tel_clipPath::GetInnerClipPath(const TSingleBounds &box, const TSVGTransform &userMatrix)
{
    // Two results are kept: the path in the clip's own units, gathered once, and the path for the
    // last matrix used. The reference returned holds only until a call with another matrix, so
    // callers that keep the path clone it.
    if (!FInnerClipPath) {
        FInnerClipPath = CanvasClass().CreatePath();
        ForEach([this](TSVGElementObj &e) {
            if (auto *drawable = dynamic_cast<TSVGBaseObj *>(&e); drawable && e.HasOption(O::eoPaint))
                drawable->PaintToPath(*FInnerClipPath);
        });
    }
    TSVGTransform m = userMatrix;
    if (atSpecificWord(A::at_clipPathUnits) == W::svg_objectBoundingBox) {
        // Maps the unit square onto the box before the user matrix applies: with a box at x 10 and
        // 100 wide, 0.5 lands on 60.
        const TSVGTransform scale = MakeTransform(box.Width, 0, 0, box.Height, 0, 0);
        const TSVGTransform shift = MakeTransform(1, 0, 0, 1, box.X, box.Y);
        m = MultiplyTransform(MultiplyTransform(scale, shift), userMatrix);
    }
    if (FTransformedPath && SameTransform(m, FLastMatrix))
        return *FTransformedPath;
    // The transform is applied to a clone, so the gathered path stays usable for the next box or
    // matrix.
    FTransformedPath = FInnerClipPath->Clone();
    FTransformedPath->Transform(m);
    FLastMatrix = m;
    return *FTransformedPath;
}

// Viewports.

double Tel_svg::GetWidth()
{
    return atLengthAuto(A::at_width);
}

double Tel_svg::GetHeight()
{
    return atLengthAuto(A::at_height);
}

TSingleBounds Tel_svg::GetViewBox()
{
    if (IsAttrSet(A::at_viewBox)) {
        TSingleBounds box = GetAttrObj(A::at_viewBox).GetBounds();
        // A box with a negative size has no scale to give.
        if (box.Width < 0 || box.Height < 0)
            box.Width = box.Height = 0;
        return box;
    }
    // Without a viewBox, the viewport itself at the origin serves as one.
    return MakeBounds(0, 0, GetWidth(), GetHeight());
}

double Tel_svg::GetViewBoxDiagonal()
{
    const TSingleBounds b = GetViewBox();
    // The diagonal that SVG takes percentages of when a length belongs to neither axis; a box of
    // 100 by 100 gives 100.
    return std::sqrt((b.Width * b.Width + b.Height * b.Height) / 2);
}

TSVGTransform Tel_svg::GetViewportOffset()
{
    return MakeTransform(1, 0, 0, 1, atLength(A::at_x), atLength(A::at_y));
}

void Tel_svg::GetTransform(TSVGTransform &matrix)
{
    // The matrix is kept until ResetRootMatrix, so whatever changes a size, the viewBox or an
    // external setting used here has to reset it.
    if (!rootMatrixComputed_) {
        const double width = GetWidth(), height = GetHeight();
        const TSingleBounds box = GetViewBox();
        const TSVGPreserveAspectRatio par = atPAR();
        const TSinglePoint s = AspectRatioScale(box, par, width, height);
        const TSinglePoint p = AdjustAlignOffset(AspectRatioOffset(s, box, par, width, height));
        // The factors do not commute, so their order matters: rotation and external scale come
        // first, then the fit of the viewBox with its alignment, then the offsets. Alignment is
        // subtracted, hence the minus signs.
        TSVGTransform m = GetExternalRotation();
        m = MultiplyTransform(m, GetExternalScaling());
        m = MultiplyTransform(m, MakeTransform(s.X, 0, 0, s.Y, 0, 0));
        m = MultiplyTransform(m, MakeTransform(1, 0, 0, 1, -p.X, -p.Y));
        m = MultiplyTransform(m, GetViewportOffset());
        m = MultiplyTransform(m, GetExternalOffset());
        FRootMatrix = m;
        rootMatrixComputed_ = true;
    }
    matrix = FRootMatrix;
}

// Paints an element before its children, so later elements cover earlier ones. One that needs no
// painting takes its whole subtree out with it.
void Tel_svg::PaintTree(TSVGElementObj &element, TSVGCanvas &canvas)
{
    if (!element.IsNeedsPainting())
        return;
    if (auto *drawable = dynamic_cast<TSVGBaseObj *>(&element))
        drawable->PaintToGraphics(canvas);
    for (int i = 0; i < element.GetCount(); ++i)
        PaintTree(*element.GetItem(i), canvas);
}

void Tel_svg::PaintTo(QPainter *painter)
{
    std::unique_ptr<TSVGCanvas> canvas = CanvasClass().CreateCanvas(painter);
    // Must run before the walk, since painting reads the complete matrices of the elements and of
    // their clip paths.
    CalculateMatrices();
    PaintTree(*this, *canvas);
}

// The document.

TSVGRootObj::TSVGRootObj() : TSVGRootObj(DefaultSVGCanvasClass()) {}

TSVGRootObj::TSVGRootObj(std::shared_ptr<const TSVGCanvasClass> canvasClass)
    : Tel_svg(E::el_svg), FSVGCanvasClass(std::move(canvasClass))
{
    // The root is its own FRoot, so that it can use the same lookups and shared state as its
    // descendants.
    FRoot = this;
    if (!FSVGCanvasClass)
        FSVGCanvasClass = DefaultSVGCanvasClass();
}

TSVGRootObj::~TSVGRootObj()
{
    // The elements go while the root's members still exist; left to the base class destructor,
    // they would go after those members.
    ClearItems();
}

void TSVGRootObj::SetCanvasClass(std::shared_ptr<const TSVGCanvasClass> canvasClass)
{
    FSVGCanvasClass = canvasClass ? std::move(canvasClass) : DefaultSVGCanvasClass();
    // Geometry is made by the canvas class: a new class prepares anew.
    FIsPrepared = false;
    // The outer size can come from the children's bounds, which rest on that geometry, so it is
    // dropped too.
    hasOuter_ = false;
    unprepare(true);
}

namespace {

// The text without a byte order mark, each line ending in CR LF (CR LF, a lone CR and a lone LF
// alike), made in one pass at its final size: the source is kept as long as the picture is.
QString sourceText(const QByteArray &bytes)
{
    const QString decoded = QString::fromUtf8(bytes);
    QStringView in(decoded);
    if (in.startsWith(QChar(0xFEFF)))
        in = in.mid(1);
    // Each lone break grows by one character, so the final size is known beforehand: "a", LF, "b",
    // CR LF, "c" is 6 characters with one lone break and becomes 7.
    qsizetype lone = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n')
            ++i;
        else if (in[i] == u'\r' || in[i] == u'\n')
            ++lone;
    }
    // With nothing to change the decoded string itself is returned, which shares its data; only a
    // removed mark makes a copy necessary.
    if (lone == 0)
        return in.size() == decoded.size() ? decoded : in.toString();
    // The text may start uninitialized because the loop writes as many characters as were counted.
    // Both loops must therefore treat line breaks alike.
    QString text(in.size() + lone, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        if (c == u'\r' || c == u'\n') {
            *out++ = u'\r';
            *out++ = u'\n';
            if (c == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n')
                ++i;
        } else {
            *out++ = c;
        }
    }
    return text;
}

} // namespace

namespace {

// The media type of an image's bytes for its data URI; the reader of the URI looks at the bytes.
QLatin1String imageMediaType(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG"))
        return QLatin1String("image/png");
    if (bytes.startsWith("\xFF\xD8"))
        return QLatin1String("image/jpeg");
    if (bytes.startsWith("GIF8"))
        return QLatin1String("image/gif");
    if (bytes.startsWith("BM"))
        return QLatin1String("image/bmp");
    // Bytes of an unknown kind still get a usable URI, as LoadImage does not look at the media
    // type.
    return QLatin1String("application/octet-stream");
}

// The files that the images of a picture opened from `fileName` name beside it, as data URIs:
// each file read once, all of them together at most kMaxSVGImageBytes; a file outside the
// picture's folder, a device, a FIFO or a file past what is left gives nothing.
QString embedImagesBeside(const QString &source, const QString &fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    QHash<QString, QString> uris;
    qint64 left = kMaxSVGImageBytes;
    return EmbedImageFiles(source, [&](const QString &href) {
        // Failures are remembered as empty strings too, so a name that occurs often costs one read
        // and is charged once.
        if (const auto known = uris.constFind(href); known != uris.constEnd())
            return *known;
        QByteArray bytes;
        QString uri;
        // What is left serves as the limit of this read, so the total holds without a check
        // afterwards.
        if (readFileBeneath(folder, href, left, bytes) == BoundedRead::Ok && !bytes.isEmpty()) {
            left -= bytes.size();
            uri = QLatin1String("data:") + imageMediaType(bytes) + QLatin1String(";base64,") + QString::fromLatin1(bytes.toBase64());
        }
        uris.insert(href, uri);
        return uri;
    });
}

} // namespace

void TSVGRootObj::LoadFromFile(const QString &fileName)
{
    // A name a template or a script gives may be a device or a FIFO: only a regular file of at
    // most kMaxSVGFileBytes is read, and nothing waits.
    QByteArray bytes;
    // Raises before anything is changed, so a file that cannot be read leaves the present document
    // in place.
    if (const BoundedRead read = readRegularFile(fileName, kMaxSVGFileBytes, bytes); read != BoundedRead::Ok)
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, boundedReadProblem(read, kMaxSVGFileBytes)),
                        QStringLiteral("EFOpenError"));
    FFileName = fileName;
    // The file's bytes go before the document is read: a large picture is then held once as text.
    QString text = sourceText(bytes);
    bytes = QByteArray();
    LoadFromText(embedImagesBeside(text, fileName));
}

void TSVGRootObj::LoadFromStream(const QByteArray &bytes)
{
    LoadFromText(sourceText(bytes));
}


void TSVGRootObj::LoadFromText(const QString &source)
{
    Clear();
    readText(source);
}

void TSVGRootObj::LoadCopyOf(const TSVGRootObj &other)
{
    Clear();
    // Decoded images belong to the canvas class that made them, so they are taken over only if
    // both documents use the same one. The pixel count and the problems come along, since ImageOf
    // will not weigh a known image again. This follows Clear, which would forget them.
    if (FSVGCanvasClass == other.FSVGCanvasClass) {
        images_ = other.images_;
        imagePixels_ = other.imagePixels_;
        imagesLeftOut_ = other.imagesLeftOut_;
        firstImageProblem_ = other.firstImageProblem_;
    }
    readText(other.FSource);
}

void TSVGRootObj::readText(const QString &source)
{
    // A mark at the head is cut before the text is stored, so the parser and SaveToBytes work from
    // the same text.
    QString text = source;
    static const QString kMisreadMark = QString::fromUtf8("\xD0\xBF\xC2\xBB\xD1\x97");
    if (text.startsWith(kMisreadMark))
        text.remove(0, 3);
    else if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    FSource = text;
    text.clear();
    bool isSVG = false;
    {
        // The elements copy what they need: the parsed document goes before their paths are made,
        // so that a large drawing does not hold both at once.
        TqnvSVGXMLDocument document;
        document.LoadFromXML(FSource);
        isSVG = document.Root().Name() == QLatin1String("svg");
        if (isSVG)
            ReadNode(document.Root());
    }
    // An empty source is the sign that the root was not an svg element; RenderSVGFile tests for
    // it.
    if (!isSVG)
        FSource.clear();
    Prepare();
}

QByteArray TSVGRootObj::SaveToBytes() const
{
    QString text = FSource;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break leaves an empty last piece. Dropping it makes text with and without that
    // break save alike, and an empty source saves as the byte order mark alone.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QByteArray out("\xEF\xBB\xBF");
    for (const QString &line : lines)
        out += line.toUtf8() + "\r\n";
    return out;
}

void TSVGRootObj::Prepare()
{
    ++prepareCount_;
    // Nested svg elements keep a matrix of their own, so the reset goes through the whole tree.
    ForEach([](TSVGElementObj &e) {
        if (auto *svg = dynamic_cast<Tel_svg *>(&e))
            svg->ResetRootMatrix();
    });
    ForEach([](TSVGElementObj &e) { e.ClarifyOwnShorthandProperties(); });
    ForEach([](TSVGElementObj &e) { e.BuildStylesApplyingSequence(); });
    // Each preparation expands the uses afresh, so the count starts at zero; carried over, it
    // would reach the limit after enough repeats.
    useElements_ = 0;
    pathCommands_ = 0;
    useStack_.clear();
    // Uses come before the geometry so that their clones get paths too, and the bounds come after
    // the paths they are taken from.
    ClarifyUses();
    constructWalk(*this);
    switchWalk(*this);
    ClarifyBounds();
    FIsPrepared = true;
    // Records the settings this preparation was made for, which IsPrepared compares with the
    // present ones.
    preparedKey_ = currentKey();
}

TSVGRootObj::PrepareKey TSVGRootObj::currentKey() const
{
    return {FExternalBounds, FExternalScale, FExternalCentered, FExternalAngle, FExternalFontSize, FExternalOpacity, FExternalFontName};
}

bool TSVGRootObj::sameKey(const PrepareKey &a, const PrepareKey &b)
{
    return SameBounds(a.bounds, b.bounds) && SamePoint(a.scale, b.scale) && a.centered == b.centered && SameValueSingle(a.angle, b.angle)
        && SameValueSingle(a.fontSize, b.fontSize) && SameValueSingle(a.opacity, b.opacity) && a.fontName == b.fontName;
}

// Compares settings instead of relying on a flag from the setters, so changing a value and putting
// it back needs no new preparation.
bool TSVGRootObj::IsPrepared() const
{
    return FIsPrepared && sameKey(preparedKey_, currentKey());
}


void TSVGRootObj::prepareIfNeeded()
{
    if (!IsPrepared())
        Prepare();
}

void TSVGRootObj::PaintTo(QPainter *painter)
{
    prepareIfNeeded();
    // The tile limit counts per paint, and a stack left over from a paint that raised must not
    // block patterns in this one.
    patternStack_.clear();
    patternTiles_ = 0;
    Tel_svg::PaintTo(painter);
}

double TSVGRootObj::GetWidth()
{
    // The host's width is supplied each time before reading, so a width left auto follows the
    // present external bounds.
    atSetLengthAuto(A::at_width, FExternalBounds.Width);
    return atLengthAuto(A::at_width);
}

double TSVGRootObj::GetHeight()
{
    atSetLengthAuto(A::at_height, FExternalBounds.Height);
    return atLengthAuto(A::at_height);
}

// The bounds of the children that have any: what an outer size without its own width, height
// or viewBox comes to.
static TSingleBounds unitedChildBounds(const std::vector<std::unique_ptr<TSVGElementObj>> &items)
{
    TSingleBounds united;
    bool any = false;
    for (auto &child : items) {
        const TSVGElementOptionSet o = child->Options();
        if (!o.Contains(O::eoChildBounds) && !o.Contains(O::eoSelfBounds))
            continue;
        // The first child's bounds are taken as they are, since joining them to the empty start
        // value could draw the origin in.
        united = any ? UnionBounds(united, child->Bounds()) : child->Bounds();
        any = true;
    }
    return united;
}

// Preparing is deterministic for the tree and the settings, so the size found for one set of
// settings holds until the document changes, whatever was prepared for in between.
TSingleBounds TSVGRootObj::outerBounds()
{
    const PrepareKey now = currentKey();
    // FIsPrepared only says that the tree has been prepared at all; outerKey_ tells for which
    // settings the size was found.
    if (FIsPrepared && hasOuter_ && sameKey(outerKey_, now))
        return outerBounds_;
    prepareIfNeeded();
    outerBounds_ = unitedChildBounds(FItems);
    outerKey_ = now;
    hasOuter_ = true;
    return outerBounds_;
}

// A declared size is read as it stands; only an outer size made of the children's bounds needs
// the document prepared for the present settings.
double TSVGRootObj::GetOuterWidth()
{
    if (IsAttrSet(A::at_width) || IsAttrSet(A::at_viewBox))
        return GetWidth();
    return outerBounds().Width;
}

double TSVGRootObj::GetOuterHeight()
{
    if (IsAttrSet(A::at_height) || IsAttrSet(A::at_viewBox))
        return GetHeight();
    return outerBounds().Height;
}

double TSVGRootObj::GetHostDiagonal()
{
    return std::sqrt((FExternalBounds.Width * FExternalBounds.Width + FExternalBounds.Height * FExternalBounds.Height) / 2);
}

double TSVGRootObj::CalcFillOpacity()
{
    // The three factors multiply, so 0.5 for each gives 0.125.
    return atAlpha(A::at_fill_opacity) * atAlpha(A::at_opacity) * FExternalOpacity;
}

double TSVGRootObj::CalcStrokeOpacity()
{
    return atAlpha(A::at_stroke_opacity) * atAlpha(A::at_opacity) * FExternalOpacity;
}

void TSVGRootObj::ClarifyOwnShorthandProperties()
{
    TSVGElementObj::ClarifyOwnShorthandProperties();
    // The font shorthand in the style rules is split as well, not only the one on the element
    // itself.
    for (int i = 0; i < FStyleList.GetCount(); ++i)
        ClarifyShorthand(*FStyleList.GetStyle(i), W::css_font);
}

std::shared_ptr<const TSVGCanvasImage> TSVGRootObj::ImageOf(const QByteArray &bytes)
{
    // Looked up by content, so equal bytes are decoded once. A null result is stored too, which
    // keeps a refused image from being decoded or reported again.
    if (const auto known = images_.constFind(bytes); known != images_.constEnd())
        return known.value();
    std::shared_ptr<const TSVGCanvasImage> image = decodeImage(bytes);
    images_.insert(bytes, image);
    return image;
}

std::shared_ptr<const TSVGCanvasImage> TSVGRootObj::decodeImage(const QByteArray &bytes)
{
    // The size the image declares is weighed before it is decoded: one that cannot fit costs
    // nothing.
    if (const QSize declared = rasterSize(bytes); declared.isValid() && !imageFits(declared))
        return nullptr;
    std::unique_ptr<TSVGCanvasImage> image;
    try {
        ++imageDecodes_;
        image = CanvasClass().CreateImage(bytes);
    } catch (const Exception &e) {
        // An image that cannot be decoded is noted and left out, while the rest of the picture
        // goes on.
        leaveImageOut(QStringLiteral("an image of the SVG picture is left out: %1").arg(e.message()));
        return nullptr;
    }
    // The real size is weighed again, because the declared one may have been unreadable or
    // different.
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0 || !imageFits(QSize(image->GetWidth(), image->GetHeight())))
        return nullptr;
    // Only accepted images are charged. The width is widened first, so that the product is not
    // computed in int.
    imagePixels_ += int64_t(image->GetWidth()) * image->GetHeight();
    return image;
}

// Refusing also records the reason, so a caller must not report it a second time.
bool TSVGRootObj::imageFits(QSize size)
{
    if (imagePixels_ + int64_t(size.width()) * size.height() <= kMaxSVGImagePixels)
        return true;
    leaveImageOut(QStringLiteral("an image of %1 x %2 pixels is left out: the images of an SVG picture hold at most %3 pixels in all")
                      .arg(size.width())
                      .arg(size.height())
                      .arg(kMaxSVGImagePixels));
    return false;
}

void TSVGRootObj::leaveImageOut(const QString &why)
{
    // Only the first reason is kept and later ones are counted, so with three left out
    // ImageProblem gives the first "and 2 more".
    if (imagesLeftOut_++ == 0)
        firstImageProblem_ = why;
}

QString TSVGRootObj::ImageProblem() const
{
    if (imagesLeftOut_ <= 1)
        return firstImageProblem_;
    return QStringLiteral("%1 (and %2 more images left out)").arg(firstImageProblem_).arg(imagesLeftOut_ - 1);
}

void TSVGRootObj::forgetImages()
{
    images_.clear();
    imagePixels_ = 0;
    imageDecodes_ = 0;
    imagesLeftOut_ = 0;
    firstImageProblem_.clear();
}

// Empties the document but leaves the external settings and the canvas class, so they can be set
// before loading.
void TSVGRootObj::Clear()
{
    TSVGElementObj::Clear();
    forgetImages();
    FSource.clear();
    FStyleList.Clear();
    FIsPrepared = false;
    hasOuter_ = false;
    ResetRootMatrix();
}

TSinglePoint TSVGRootObj::AdjustAlignOffset(const TSinglePoint &p)
{
    // The alignment is applied after the external scale in GetTransform, so here it has to be
    // scaled itself: an offset of 10 at scale 2 becomes 20.
    if (FExternalCentered || (IsAttrSet(A::at_viewBox) && (!IsAttrSet(A::at_width) || !IsAttrSet(A::at_height))))
        return MakePoint(p.X * FExternalScale.X, p.Y * FExternalScale.Y);
    return p;
}

TSVGTransform TSVGRootObj::GetExternalOffset()
{
    return MakeTransform(1, 0, 0, 1, FExternalBounds.X, FExternalBounds.Y);
}

TSVGTransform TSVGRootObj::GetExternalScaling()
{
    return MakeTransform(FExternalScale.X, 0, 0, FExternalScale.Y, 0, 0);
}

TSVGTransform TSVGRootObj::GetExternalRotation()
{
    if (FExternalAngle == 0)
        return IdentityTransform();
    // The angle is in degrees and the turn is about the middle of the picture: 90 becomes about
    // 1.5708 radians.
    return RotateAboutPoint(FExternalAngle * 3.1415926535897932385 / 180, GetWidth() / 2, GetHeight() / 2);
}

void TSVGRootObj::unprepare(bool matrix)
{
    // The preparation itself stays valid for the settings it was made for (IsPrepared).
    if (matrix)
        ResetRootMatrix();
}

void TSVGRootObj::SetExternalOpacity(double v)
{
    // The setters compare in the same way as sameKey, so a difference passed over here would not
    // have called for a new preparation either.
    if (SameValueSingle(v, FExternalOpacity))
        return;
    FExternalOpacity = v;
    // Opacity has no part in the root matrix, so the matrix is kept; the changed key alone brings
    // the new preparation.
    unprepare(false);
}

void TSVGRootObj::SetExternalAngle(double v)
{
    if (SameValueSingle(v, FExternalAngle))
        return;
    FExternalAngle = v;
    unprepare(true);
}

void TSVGRootObj::SetExternalFontSize(double v)
{
    if (SameValueSingle(v, FExternalFontSize))
        return;
    FExternalFontSize = v;
    unprepare(true);
}

void TSVGRootObj::SetExternalFontName(const QString &v)
{
    if (v == FExternalFontName)
        return;
    FExternalFontName = v;
    unprepare(false);
}

void TSVGRootObj::SetExternalBounds(const TSingleBounds &v)
{
    if (SameBounds(v, FExternalBounds))
        return;
    FExternalBounds = v;
    unprepare(true);
}

void TSVGRootObj::SetExternalScale(const TSinglePoint &v)
{
    if (SamePoint(v, FExternalScale))
        return;
    FExternalScale = v;
    unprepare(true);
}

void TSVGRootObj::SetExternalCentered(bool v)
{
    if (v == FExternalCentered)
        return;
    FExternalCentered = v;
    // Centring changes what AdjustAlignOffset returns, so the matrix has to be computed again.
    unprepare(true);
}

} // namespace tarmin::report
