/*
 * Holds one SVG attribute's value from its initial state through the style text to user units.
 * Attribute and element together choose a value kind, and that kind fixes which variant
 * alternative FValue holds, so defaults, parsing and getters must agree on it. Parsing stores
 * lengths and keywords as given; getters convert them on request, because percentages,
 * font-relative units and pattern scaling depend on where the owner element stands. An unresolved
 * inherit goes back to the caller, except at the root, where a default or the external font
 * replaces it. A getter that does not fit the kind raises an error.
 */
#include "report/pictures/svg/svgelements.h"

#include "common/exception.h"

#include <cmath>

namespace tarmin::report {

namespace {

using A = TSVGAttribute;
using E = TSVGElement;
using V = TSVGValue;
using W = TSVGSpecificWord;

// The flag is copied to FIsForceObjectBoundingBoxPercent and takes effect in lengthToUser, not
// while parsing, so the stored length keeps the unit it was written with.
struct KindSpec {
    V kind;
    // Plain numbers are fractions inside a pattern whose content is in bounding-box units.
    bool forceFraction = false;
};

// On these elements x and y hold a single length; on other elements kindOf makes them a list,
// which is read through GetLengthList instead of GetLength.
bool isBoxElement(E e)
{
    return e == E::el_image || e == E::el_pattern || e == E::el_rect || e == E::el_svg || e == E::el_use;
}

// The same attribute can have different kinds on different elements, so both arguments matter. An
// attribute without a case here becomes a keyword; unless makeWordSpec knows it too, no text is
// accepted for it and its value stays qnv_noMater.
KindSpec kindOf(A a, E e)
{
    switch (a) {
    case A::at_clip_path: return {V::svURI};
    case A::at_color: return {V::svColorInherit};
    case A::at_cx: case A::at_cy: case A::at_r:
        // A radial gradient's own centre and radius leave the flag off, so a plain 0.5 on it is
        // not rewritten as 50% by lengthToUser. The linear gradient's end points below follow the
        // same rule.
        return {V::svLengthPercentage, e != E::el_radialGradient};
    case A::at_x1: case A::at_y1: case A::at_x2: case A::at_y2:
        return {V::svLengthPercentage, e != E::el_linearGradient};
    case A::at_d: return {V::svPath, true};
    case A::at_dx: case A::at_dy: return {V::svLengthPercentageList, true};
    case A::at_fill: case A::at_stroke: return {V::svPaint};
    case A::at_fill_opacity: case A::at_opacity: case A::at_stop_opacity: case A::at_stroke_opacity:
    case A::at_offset:
        return {V::svAlphaPercentage};
    case A::at_font_family: return {V::svStringInherit};
    case A::at_font_size: return {V::svLengthPercentageInherit, true};
    case A::at_font_weight: return {V::svNumberFontWeight};
    case A::at_fr: case A::at_fx: case A::at_fy: case A::at_startOffset: return {V::svLengthPercentage};
    case A::at_gradientTransform: case A::at_patternTransform: case A::at_transform: return {V::svTransform};
    case A::at_height: case A::at_width: case A::at_rx: case A::at_ry: return {V::svLengthPercentageAuto, true};
    case A::at_href: case A::at_systemLanguage: return {V::svString};
    case A::at_path: return {V::svString, true};
    case A::at_points: return {V::svSinglePointList, true};
    case A::at_preserveAspectRatio: return {V::svPreserveAspectRatio};
    case A::at_stop_color: return {V::svColorCurrent};
    case A::at_stroke_dasharray: return {V::svLengthPercentageListNoneInherit};
    case A::at_stroke_dashoffset: return {V::svLengthPercentageInherit};
    case A::at_stroke_width: return {V::svLengthPercentageInherit, true};
    case A::at_stroke_miterlimit: return {V::svNumberInherit};
    case A::at_text_decoration: return {V::svSpecificWordSet};
    case A::at_viewBox: return {V::svBounds};
    case A::at_x: case A::at_y:
        return {isBoxElement(e) ? V::svLengthPercentage : V::svLengthPercentageList, true};
    default: return {V::svSpecificWord};
    }
}

struct WordSpec {
    // The word held until a style supplies an accepted one.
    W initial;
    // Returned by GetSpecificWord when the root still holds inherit; for attributes that never
    // hold inherit it is not consulted.
    W rootDefault;
    // Words the parser takes. Any other text leaves the held word unchanged, and an empty list
    // means the initial word stays.
    std::vector<W> accepted;
};

WordSpec makeWordSpec(A a)
{
    switch (a) {
    case A::at_clip_rule: case A::at_fill_rule:
        return {W::svg_inherit, W::svg_nonzero, {W::svg_evenodd, W::svg_inherit, W::svg_nonzero}};
    case A::at_clipPathUnits: case A::at_patternContentUnits:
        return {W::svg_userSpaceOnUse, W::svg_userSpaceOnUse, {W::svg_userSpaceOnUse, W::svg_objectBoundingBox}};
    case A::at_gradientUnits: case A::at_patternUnits:
        return {W::svg_objectBoundingBox, W::svg_objectBoundingBox, {W::svg_userSpaceOnUse, W::svg_objectBoundingBox}};
    // Only inherit and none are told apart, so a display of block or inline keeps inherit. At the
    // root that turns into qnv_noMater, which means no keyword applies.
    case A::at_display: return {W::svg_inherit, W::qnv_noMater, {W::svg_inherit, W::svg_none}};
    case A::at_dominant_baseline:
        return {W::svg_auto, W::svg_auto,
                {W::svg_auto, W::svg_use_script, W::svg_no_change, W::svg_reset_size, W::svg_ideographic,
                 W::svg_alphabetic, W::svg_hanging, W::svg_mathematical, W::svg_central, W::svg_middle,
                 W::svg_text_after_edge, W::svg_text_before_edge, W::svg_text_top}};
    case A::at_font_style:
        return {W::svg_inherit, W::svg_normal, {W::svg_inherit, W::svg_italic, W::svg_normal, W::svg_oblique}};
    case A::at_method: return {W::svg_align, W::svg_align, {}};
    case A::at_side: return {W::svg_left, W::svg_left, {}};
    case A::at_spacing: return {W::svg_exact, W::svg_exact, {}};
    case A::at_spreadMethod: return {W::svg_pad, W::svg_pad, {W::svg_pad, W::svg_reflect, W::svg_repeat}};
    case A::at_stroke_linecap:
        return {W::svg_inherit, W::svg_butt, {W::svg_butt, W::svg_inherit, W::svg_round, W::svg_square}};
    case A::at_stroke_linejoin:
        return {W::svg_inherit, W::svg_miter,
                {W::svg_arcs, W::svg_bevel, W::svg_inherit, W::svg_miter, W::svg_miter_clip, W::svg_round}};
    case A::at_text_anchor:
        return {W::svg_inherit, W::svg_start, {W::svg_end, W::svg_inherit, W::svg_middle, W::svg_start}};
    case A::at_visibility:
        return {W::svg_visible, W::svg_visible, {W::svg_hidden, W::svg_collapse, W::svg_visible}};
    default: return {W::qnv_noMater, W::qnv_noMater, {}};
    }
}

// Built once: every attribute object of a keyword kind asks for its words.
const WordSpec &wordsOf(A a)
{
    // The vector is indexed by the attribute's ordinal, so the loop must push one entry for every
    // value from 0 up to kSVGAttributeCount, including attributes that are not keywords. Skipping
    // one would shift the words of all later attributes.
    static const std::vector<WordSpec> table = [] {
        std::vector<WordSpec> specs;
        for (int i = 0; i < kSVGAttributeCount; ++i)
            specs.push_back(makeWordSpec(A(i)));
        return specs;
    }();
    return table[size_t(a)];
}

TSVGLength percent(double v)
{
    return MakeSVGLength(TSVGUnit::suPercent, v);
}

// Null when the element is outside a pattern or its PatternObj is not a Tel_pattern; callers test
// the result before asking for units.
Tel_pattern *enclosingPattern(TSVGElementObj *e)
{
    return e->IsInPattern() ? dynamic_cast<Tel_pattern *>(e->PatternObj()) : nullptr;
}

double sizeOf(TSVGElementObj *e, TSVGDirection d)
{
    return e->GetDirectionalSize(d);
}

bool isFinite(double v)
{
    return std::isfinite(v);
}

} // namespace

void RaiseSVGError(const QString &message)
{
    throw Exception(message);
}

TSVGAttributeObj::TSVGAttributeObj(TSVGElementObj *owner, TSVGAttribute attribute)
    : FElementObj(owner), FElement(owner->Element()), FAttribute(attribute)
{
    // These three have no value kind here. Without the check they would fall into the default case
    // of kindOf and pass as keywords.
    if (attribute == A::at_class || attribute == A::at_id || attribute == A::at_style)
        RaiseSVGError(QStringLiteral("Unsupported SVG attribute: \"%1\"")
                          .arg(QLatin1String(SVGAttributeData(attribute).Name)));
    InitDefaults();
}

// Everything is copied first, including the parsed value and FElement, so the kind stays the one
// chosen for the source; then the owner is replaced. Later lengths are therefore measured against
// the new owner.
TSVGAttributeObj::TSVGAttributeObj(const TSVGAttributeObj &other, TSVGElementObj *owner) : TSVGAttributeObj(other)
{
    // A copied shared_ptr would still point at the source's transform list, so the copy gets a
    // list of its own.
    FElementObj = owner;
    if (auto *list = std::get_if<std::shared_ptr<TCSSSVGTransformList>>(&FValue); list && *list)
        *list = std::make_shared<TCSSSVGTransformList>(**list);
}

// Puts into FValue the alternative that belongs to the kind. The parser and the getters fetch that
// type without choosing it again, so a new kind needs a matching case here, in IsCanReadSVGValue
// and in its getter.
void TSVGAttributeObj::InitDefaults()
{
    FDefault = true;
    const KindSpec spec = kindOf(FAttribute, FElement);
    FSVGValue = spec.kind;
    FIsForceObjectBoundingBoxPercent = spec.forceFraction;
    switch (FSVGValue) {
    // A gradient stop without an offset sits at 0, while a missing opacity means fully opaque.
    case V::svAlphaPercentage: FValue = FAttribute == A::at_offset ? 0.0 : 1.0; break;
    case V::svBounds: FValue = TSingleBounds(); break;
    case V::svColorCurrent: case V::svColorInherit: {
        TSVGColorSW c;
        if (FAttribute == A::at_color)
            c.SW = W::svg_inherit;
        else if (FAttribute == A::at_stop_color)
            c.SW = W::svg_currentcolor;
        FValue = c;
        break;
    }
    case V::svLengthPercentage: {
        TSVGLength l;
        switch (FAttribute) {
        case A::at_cx: case A::at_cy: case A::at_r:
            // Circles, and the centre of an ellipse, keep the default-constructed length. What
            // remains, such as a radial gradient, starts at 50%, the middle and half of the box it
            // is measured against.
            if (!(FElement == E::el_circle || (FElement == E::el_ellipse && FAttribute != A::at_r)))
                l = percent(50);
            break;
        case A::at_fx: case A::at_fy: l = percent(50); break;
        // Together with x2 below, a linear gradient without coordinates runs from 0% 0% to 100%
        // 0%, left to right. A line element keeps the default-constructed length for all four.
        case A::at_x1: case A::at_y1: case A::at_y2:
            if (FElement != E::el_line)
                l = percent(0);
            break;
        case A::at_x2:
            if (FElement != E::el_line)
                l = percent(100);
            break;
        default: break;
        }
        FValue = l;
        break;
    }
    case V::svLengthPercentageAuto: {
        LengthAuto l;
        // The value has two parts: given is what the style says, automatic is the length used
        // while given is auto. Only the width and height of an svg element start with an automatic
        // length of 100%; others can receive one through SetLengthAuto.
        l.given.SW = W::svg_auto;
        if (FElement == E::el_svg && (FAttribute == A::at_width || FAttribute == A::at_height))
            l.automatic = percent(100);
        FValue = l;
        break;
    }
    case V::svLengthPercentageInherit: {
        TSVGLengthSW l;
        l.SW = W::svg_inherit;
        FValue = l;
        break;
    }
    case V::svLengthPercentageList: FValue = std::vector<TSVGLength>(); break;
    case V::svLengthPercentageListNoneInherit: {
        TSVGLengthArraySW l;
        if (FAttribute == A::at_stroke_dasharray)
            l.SW = W::svg_inherit;
        FValue = l;
        break;
    }
    case V::svNumber: FValue = 0.0; break;
    case V::svNumberInherit: case V::svNumberFontWeight: FValue = TNumberSW{W::svg_inherit, 0}; break;
    case V::svPaint: {
        TSVGPaint paint;
        paint.SW = W::svg_inherit;
        FValue = paint;
        break;
    }
    case V::svPath: FValue = QString(); break;
    case V::svPreserveAspectRatio: FValue = TSVGPreserveAspectRatio(); break;
    case V::svSinglePointList: FValue = std::vector<TSinglePoint>(); break;
    case V::svSpecificWordSet: FValue = FAttribute == A::at_text_decoration ? TSVGWordSet{W::svg_inherit} : TSVGWordSet(); break;
    case V::svSpecificWord: {
        const WordSpec &words = wordsOf(FAttribute);
        FValue = words.initial;
        FSpecificWordRootDefault = words.rootDefault;
        break;
    }
    case V::svString: case V::svURI: FValue = QString(); break;
    case V::svStringInherit: FValue = TSVGStringSW{W::svg_inherit, QString()}; break;
    case V::svTransform: FValue = std::shared_ptr<TCSSSVGTransformList>(); break;
    }
}

namespace {

// What an attribute of the root that says "inherit" stands for.
TSVGLength rootDefaultLength(A a)
{
    switch (a) {
    // One em of a root font size resolves to the external font size, since fontSizeBase finds no
    // ancestor with a font size. With an external size of 12 the root's font size is 1 * 12 = 12.
    case A::at_font_size: return MakeSVGLength(TSVGUnit::suEM, 1);
    case A::at_stroke_width: return MakeSVGLength(TSVGUnit::suNone, 1);
    default: return TSVGLength();
    }
}

TNumberSW rootDefaultNumber(A a)
{
    switch (a) {
    case A::at_font_weight: return {W::qnv_noMater, 400};
    case A::at_stroke_miterlimit: return {W::qnv_noMater, 4};
    default: return {};
    }
}

// Without a style, the root strokes nothing but does fill, and descendants that inherit get the
// same.
TSVGPaint rootDefaultPaint(A a)
{
    TSVGPaint paint;
    if (a == A::at_stroke) {
        paint.SW = W::svg_none;
        paint.Alpha = 0;
    } else {
        paint.SW = W::qnv_RGBA;
    }
    return paint;
}

constexpr TSVGColorSW kRootDefaultColor = {W::qnv_RGBA, 0, 0, 0, 1};

} // namespace

bool TSVGAttributeObj::IsCSS() const
{
    return SVGAttributeData(FAttribute).CSS.Contains(FElement);
}

// Tells whether the style or the default is itself a percentage. For an auto length the automatic
// part is not considered, so an svg without a width answers false even though its automatic width
// is 100%.
bool TSVGAttributeObj::IsPercent() const
{
    if (FSVGValue == V::svLengthPercentage)
        return value<TSVGLength>().SVGUnit == TSVGUnit::suPercent;
    if (FSVGValue == V::svLengthPercentageAuto) {
        const TSVGLengthSW &given = value<LengthAuto>().given;
        return given.SW != W::svg_auto && given.SVGUnit == TSVGUnit::suPercent;
    }
    return false;
}

// Rewrites a plain fraction as a percentage: 0.25 becomes 25%. Lengths with a unit stay as they
// are, and a second call changes nothing because the unit is then already percent.
void TSVGAttributeObj::PartToPercent()
{
    if (FSVGValue == V::svLengthPercentage && value<TSVGLength>().SVGUnit == TSVGUnit::suNone)
        value<TSVGLength>() = percent(value<TSVGLength>().Value * 100);
}

// Only the kind that reads the value keeps it: on another kind it could never be read back.
void TSVGAttributeObj::SetLengthAuto(double length)
{
    // An explicit length in the style still wins, because GetLengthAuto uses this one only while
    // the given part is auto.
    if (FSVGValue == V::svLengthPercentageAuto)
        value<LengthAuto>().automatic = MakeSVGLength(TSVGUnit::suNone, length);
}

void TSVGAttributeObj::SetTransform(const TSVGTransform &matrix)
{
    if (FSVGValue != V::svTransform)
        return;
    // A new list replaces the held one instead of being edited in place, which also covers an
    // attribute that has no list yet.
    auto list = std::make_shared<TCSSSVGTransformList>();
    list->SetTransform(matrix);
    FValue = std::move(list);
}

QString TSVGAttributeObj::readStyleValue(const TqnvCSSStyle &style) const
{
    const QString name = QLatin1String(SVGAttributeData(FAttribute).Name);
    QString text = style.GetStyle(name);
    // The plain href takes precedence; the older xlink form is looked up only when it is missing
    // or empty.
    if (text.isEmpty() && FAttribute == A::at_href)
        text = style.GetStyle(QStringLiteral("xlink:href"));
    return text;
}

// The result says whether the style has text for the attribute, not whether that text could be
// parsed. With no text the held value stays, which is how the initial value survives.
bool TSVGAttributeObj::IsCanReadSVGValue(const TqnvCSSStyle &style)
{
    const QString text = readStyleValue(style).trimmed();
    FDefault = text.isEmpty();
    if (FDefault)
        return false;
    switch (FSVGValue) {
    case V::svAlphaPercentage: ParseOpacity(text, value<double>()); break;
    case V::svBounds: ParseViewBox(text, value<TSingleBounds>()); break;
    case V::svColorCurrent: ParseSVGColor(text, W::svg_currentcolor, value<TSVGColorSW>()); break;
    case V::svColorInherit: ParseSVGColor(text, W::svg_inherit, value<TSVGColorSW>()); break;
    case V::svLengthPercentage: ParseSVGLength(text, value<TSVGLength>()); break;
    case V::svLengthPercentageAuto: ParseLengthOrKeyword(text, W::svg_auto, value<LengthAuto>().given); break;
    case V::svLengthPercentageInherit: ParseLengthOrKeyword(text, W::svg_inherit, value<TSVGLengthSW>()); break;
    case V::svLengthPercentageList: ParseSVGLengthList(text, value<std::vector<TSVGLength>>()); break;
    case V::svLengthPercentageListNoneInherit: ParseLengthListOrNone(text, value<TSVGLengthArraySW>()); break;
    case V::svNumber: ParseSVGNumber(text, value<double>()); break;
    case V::svNumberInherit: ParseNumberOrInherit(text, value<TNumberSW>()); break;
    case V::svNumberFontWeight: ParseFontWeight(text, value<TNumberSW>()); break;
    case V::svPaint: ParseSVGPaint(text, value<TSVGPaint>()); break;
    case V::svPath: value<QString>() = text; break;
    case V::svPreserveAspectRatio: ParsePreserveAspectRatio(text, value<TSVGPreserveAspectRatio>()); break;
    case V::svSinglePointList: ParseSVGPoints(text, value<std::vector<TSinglePoint>>()); break;
    case V::svSpecificWordSet: ParseTextDecoration(text, value<TSVGWordSet>()); break;
    case V::svSpecificWord:
        // Words are compared whole and case-sensitively. An unknown word leaves the loop without a
        // match and the earlier word stands, yet the method still returns true.
        for (W w : wordsOf(FAttribute).accepted) {
            if (text == SVGSpecificWordText(w)) {
                value<TSVGSpecificWord>() = w;
                break;
            }
        }
        break;
    case V::svString: value<QString>() = text; break;
    case V::svStringInherit: ParseStringOrInherit(text, value<TSVGStringSW>()); break;
    case V::svTransform: FValue = std::make_shared<TCSSSVGTransformList>(text); break;
    case V::svURI: ParseURLReference(text, value<QString>()); break;
    }
    return true;
}

// Each typed getter calls this before touching FValue, so asking for the wrong kind gives an SVG
// error and not a failed variant access.
void TSVGAttributeObj::check(TSVGValue kind) const
{
    if (FSVGValue != kind)
        RaiseSVGError(QStringLiteral("Wrong SVG Value"));
}

void TSVGAttributeObj::checkAny(TSVGValue a, TSVGValue b) const
{
    if (FSVGValue != a && FSVGValue != b)
        RaiseSVGError(QStringLiteral("Wrong SVG Value"));
}

bool TSVGAttributeObj::ownerIsRoot() const
{
    return FElementObj->IsRoot();
}

// The size one em stands for. A font-size attribute must not measure itself, so it starts at the
// parent; other attributes use the owner's own font size when that element has one. The nearest
// ancestor with the attribute enabled answers next.
double TSVGAttributeObj::fontSizeBase() const
{
    TSVGElementObj *e = FElementObj;
    if (FAttribute == A::at_font_size || !e->GetIsAttrEnabled(A::at_font_size)) {
        // The parent's size; kinds without a font size of their own ask their parent too.
        e = e->Parent();
        while (e && !e->GetIsAttrEnabled(A::at_font_size))
            e = e->Parent();
        // No ancestor has a font size: the external one applies, or 16 when the element has no
        // root to ask.
        if (!e)
            return FElementObj->Root() ? FElementObj->Root()->ExternalFontSize() : 16;
    }
    if (e == FElementObj && ownerIsRoot() && FAttribute == A::at_font_size)
        return FElementObj->Root()->ExternalFontSize();
    return e->atLengthInherit(A::at_font_size);
}

// Finds the length that 100% stands for in the given direction. The branches go from specific to
// general: the object a gradient paints, the object a pattern's tile is sized by, the object of an
// enclosing pattern with bounding-box content, and last the host's size. Reordering them would
// change which box is used when several conditions hold.
double TSVGAttributeObj::percentBase(TSVGDirection d) const
{
    // A percentage without a direction has no side to be measured against, so this is an error and
    // not a guess.
    if (d == TSVGDirection::sdNo)
        RaiseSVGError(QStringLiteral("Wrong Direction"));
    double result = 0;
    if (auto *gradient = dynamic_cast<TSVGGradient *>(FElementObj); gradient && gradient->User()) {
        result = sizeOf(gradient->User(), d);
    } else if (auto *pattern = dynamic_cast<Tel_pattern *>(FElementObj);
               pattern && pattern->atSpecificWord(A::at_patternUnits) == W::svg_objectBoundingBox) {
        // The tile's width and height also take the pattern factor, while its x and y do not. With
        // a user 200 wide and a factor of 2, a width of 10% gives 200 * 2 * 10 / 100 = 40. The
        // ownSize test in lengthToUser holds only for userSpaceOnUse, so it does not add the
        // factor again here.
        result = pattern->User() ? sizeOf(pattern->User(), d) : FElementObj->GetDirectionalHostSize(d);
        if (FAttribute == A::at_width || FAttribute == A::at_height)
            result *= pattern->GetPatternFactor();
    } else if (Tel_pattern *outer = enclosingPattern(FElementObj);
               outer && outer->atSpecificWord(A::at_patternContentUnits) == W::svg_objectBoundingBox) {
        result = outer->User() ? sizeOf(outer->User(), d) : FElementObj->GetDirectionalHostSize(d);
    } else {
        result = FElementObj->GetDirectionalHostSize(d);
    }
    return result;
}

// Uses the direction recorded for the attribute itself; GetTransform calls the longer form because
// there each number has its own direction.
double TSVGAttributeObj::LengthToUser(TSVGLength length, double base) const
{
    return lengthToUser(length, base, SVGAttributeData(FAttribute).Direction);
}

double TSVGAttributeObj::lengthToUser(TSVGLength length, double base, TSVGDirection direction) const
{
    // Must come before the unit switch, so that the fraction takes the percent branch: 0.25
    // becomes 25%, and against a size of 200 gives 50. Numbers with a unit are not touched.
    if (FIsForceObjectBoundingBoxPercent && length.SVGUnit == TSVGUnit::suNone && FElementObj->IsForceLengthToPercent())
        length = percent(length.Value * 100);
    double value = 0;
    switch (length.SVGUnit) {
    case TSVGUnit::suEM: case TSVGUnit::suEX: value = length.Value * fontSizeBase(); break;
    case TSVGUnit::suPercent:
        // A base passed by the caller replaces percentBase altogether, so 25% of a base of 80 is
        // 20 whatever the element's surroundings. kNoLengthBase is the marker for no base and is
        // compared exactly.
        value = base != kNoLengthBase ? base * length.Value / 100 : length.Value * percentBase(direction) / 100;
        break;
    default: value = length.Value; break;
    }
    // Lengths of a tile in user space are multiplied by the pattern factor: with a factor of 2 a
    // width of 30 becomes 60. This concerns the pattern's own width and height, and every length
    // resolved on elements inside such a pattern. One test covers both cases, so the factor is
    // applied once even when both hold.
    const auto *pattern = dynamic_cast<const Tel_pattern *>(FElementObj);
    const bool ownSize = pattern && (FAttribute == A::at_width || FAttribute == A::at_height)
        && FElementObj->atSpecificWord(A::at_patternUnits) == W::svg_userSpaceOnUse;
    Tel_pattern *outer = enclosingPattern(FElementObj);
    if (ownSize || (outer && outer->atSpecificWord(A::at_patternUnits) == W::svg_userSpaceOnUse))
        value *= FElementObj->GetPatternFactor();
    // An overflow or a NaN ends here as 0, so callers can calculate with the result without
    // testing it.
    return isFinite(value) ? value : 0;
}

double TSVGAttributeObj::GetAlpha() const
{
    check(V::svAlphaPercentage);
    return value<double>();
}

TSingleBounds TSVGAttributeObj::GetBounds() const
{
    check(V::svBounds);
    return value<TSingleBounds>();
}

double TSVGAttributeObj::GetLength(double base) const
{
    check(V::svLengthPercentage);
    return LengthToUser(value<TSVGLength>(), base);
}

// The automatic length passes through the same conversion as a given one, so an svg width of auto,
// held as 100%, gives 300 for a base of 300.
double TSVGAttributeObj::GetLengthAuto(double base) const
{
    check(V::svLengthPercentageAuto);
    const LengthAuto &l = value<LengthAuto>();
    return LengthToUser(l.given.SW == W::svg_auto ? l.automatic : LengthSWToLength(l.given), base);
}

// Below the root an inherit is returned as it is, for the caller to resolve against an ancestor.
// Otherwise the result is already in user units with no unit left, so a descendant inherits the
// computed length and not a percentage that it would measure against its own box.
TSVGLengthSW TSVGAttributeObj::GetLengthInherit() const
{
    check(V::svLengthPercentageInherit);
    const TSVGLengthSW &given = value<TSVGLengthSW>();
    TSVGLength length;
    if (given.SW == W::svg_inherit) {
        if (!ownerIsRoot())
            return given;
        length = rootDefaultLength(FAttribute);
    } else {
        length = LengthSWToLength(given);
    }
    return {W::qnv_noMater, LengthToUser(length, kNoLengthBase), TSVGUnit::suNone};
}

std::vector<double> TSVGAttributeObj::GetLengthList() const
{
    check(V::svLengthPercentageList);
    std::vector<double> result;
    for (const TSVGLength &l : value<std::vector<TSVGLength>>())
        result.push_back(LengthToUser(l, kNoLengthBase));
    return result;
}

TSVGLengthArraySW TSVGAttributeObj::GetLengthListNoneInherit() const
{
    check(V::svLengthPercentageListNoneInherit);
    const TSVGLengthArraySW &given = value<TSVGLengthArraySW>();
    TSVGLengthArraySW result;
    result.SW = given.SW;
    // At the root there is nothing to inherit, so inherit means no dashes. Any keyword then
    // returns with an empty array.
    if (result.SW == W::svg_inherit && ownerIsRoot())
        result.SW = W::svg_none;
    if (result.SW != W::qnv_noMater)
        return result;
    for (const TSVGLength &l : given.Arr)
        result.Arr.push_back(MakeSVGLength(TSVGUnit::suNone, LengthToUser(l, kNoLengthBase)));
    // An odd dash list is repeated to make dashes and gaps pair up: 5 3 2 becomes 5 3 2 5 3 2. The
    // count is taken before the loop because the array grows inside it.
    if (FAttribute == A::at_stroke_dasharray && result.Arr.size() % 2 == 1) {
        const size_t n = result.Arr.size();
        for (size_t i = 0; i < n; ++i)
            result.Arr.push_back(result.Arr[i]);
    }
    return result;
}

double TSVGAttributeObj::GetNumber() const
{
    check(V::svNumber);
    return value<double>();
}

TNumberSW TSVGAttributeObj::GetNumberSW() const
{
    check(V::svNumberInherit);
    const TNumberSW &given = value<TNumberSW>();
    TNumberSW result = given.SW == W::svg_inherit && ownerIsRoot() ? rootDefaultNumber(FAttribute) : given;
    // A miter limit below 1 has no meaning, so 0.5 is read as 1. An inherit below the root carries
    // no number and is passed on unchanged.
    if (FAttribute == A::at_stroke_miterlimit && result.SW == W::qnv_noMater)
        result.Value = std::max(result.Value, 1.0);
    return result;
}

TNumberSW TSVGAttributeObj::GetFontWeight() const
{
    check(V::svNumberFontWeight);
    const TNumberSW &given = value<TNumberSW>();
    // Bolder and lighter depend on the parent's weight, which is not known here, so below the root
    // they are returned as words. The root has no parent and steps from the normal weight, 400.
    if (!ownerIsRoot())
        return given;
    if (given.SW == W::svg_inherit)
        return {W::qnv_noMater, 400};
    if (given.SW == W::svg_bolder || given.SW == W::svg_lighter)
        return {W::qnv_noMater, RelativeFontWeight(given.SW, 400)};
    return given;
}

TSVGColorSW TSVGAttributeObj::GetColorCurrent() const
{
    check(V::svColorCurrent);
    return value<TSVGColorSW>();
}

TSVGColorSW TSVGAttributeObj::GetColorInherit() const
{
    check(V::svColorInherit);
    const TSVGColorSW &given = value<TSVGColorSW>();
    return given.SW == W::svg_inherit && ownerIsRoot() ? kRootDefaultColor : given;
}

TSVGPaint TSVGAttributeObj::GetPaint() const
{
    check(V::svPaint);
    const TSVGPaint &given = value<TSVGPaint>();
    return given.SW == W::svg_inherit && ownerIsRoot() ? rootDefaultPaint(FAttribute) : given;
}

const std::vector<TSinglePoint> &TSVGAttributeObj::GetSinglePointDynSrray() const
{
    check(V::svSinglePointList);
    return value<std::vector<TSinglePoint>>();
}

TSVGSpecificWord TSVGAttributeObj::GetSpecificWord() const
{
    check(V::svSpecificWord);
    const TSVGSpecificWord given = value<TSVGSpecificWord>();
    return given == W::svg_inherit && ownerIsRoot() ? FSpecificWordRootDefault : given;
}

TSVGWordSet TSVGAttributeObj::GetSpecificWordSet() const
{
    check(V::svSpecificWordSet);
    const TSVGWordSet &given = value<TSVGWordSet>();
    // An inherit at the root gives the empty set, that is, no decoration, even if other words
    // stand beside it.
    return given.Contains(W::svg_inherit) && ownerIsRoot() ? TSVGWordSet() : given;
}

QString TSVGAttributeObj::GetString() const
{
    check(V::svString);
    return value<QString>();
}

QString TSVGAttributeObj::GetPathData() const
{
    check(V::svPath);
    return value<QString>();
}

TSVGStringSW TSVGAttributeObj::GetStringInherit() const
{
    check(V::svStringInherit);
    const TSVGStringSW &given = value<TSVGStringSW>();
    // The root takes the font name given from outside, as fontSizeBase does with the size.
    if (given.SW == W::svg_inherit && ownerIsRoot())
        return {W::qnv_noMater, FElementObj->Root()->ExternalFontName()};
    return given;
}

QString TSVGAttributeObj::GetURI() const
{
    check(V::svURI);
    return value<QString>();
}

TSVGPreserveAspectRatio TSVGAttributeObj::GetPreserveAspectRatio() const
{
    check(V::svPreserveAspectRatio);
    return value<TSVGPreserveAspectRatio>();
}

// Resolves the lengths of all functions into one flat array, in list order and with one number for
// each raw entry, because SetData receives the numbers without their functions. Dropping or adding
// an entry would shift the numbers of the functions after it.
TSVGTransform TSVGAttributeObj::GetTransform() const
{
    check(V::svTransform);
    const std::shared_ptr<TCSSSVGTransformList> &transforms = value<std::shared_ptr<TCSSSVGTransformList>>();
    if (!transforms)
        return IdentityTransform();
    // Positions are lengths in the direction of their place; scale factors and angles are
    // numbers, which neither percentages nor the pattern scale may touch.
    std::vector<double> data;
    for (int i = 0; i < transforms->Count(); ++i) {
        const TCSSTransformObj &item = transforms->Item(i);
        const TCSSTransformFunction f = item.Func();
        const bool numbersOnly = f == TCSSTransformFunction::tf_scale || f == TCSSTransformFunction::tf_scaleX
            || f == TCSSTransformFunction::tf_scaleY || f == TCSSTransformFunction::tf_skew
            || f == TCSSTransformFunction::tf_skewX || f == TCSSTransformFunction::tf_skewY;
        const auto &raw = item.RawData();
        const auto &dirs = item.Direction();
        for (size_t k = 0; k < raw.size(); ++k) {
            // Places beyond the recorded directions count as having none and keep their raw
            // number; passing sdNo on would make percentBase raise for a percentage.
            const TSVGDirection d = k < dirs.size() ? dirs[k] : TSVGDirection::sdNo;
            if (numbersOnly || d == TSVGDirection::sdNo)
                data.push_back(raw[k].Value);
            else
                data.push_back(lengthToUser(raw[k], kNoLengthBase, d));
        }
    }
    // The numbers go into a copy, so the held list keeps its raw lengths and can be resolved again
    // after the sizes around the element change.
    TCSSSVGTransformList list(*transforms);
    list.SetData(data);
    return list.GetMatrix();
}

} // namespace tarmin::report
