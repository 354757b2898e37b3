/*
 * Holds constant tables that describe SVG keywords, attributes and element kinds, and answers
 * lookups in both directions. An enumeration value is used directly as an index into its table,
 * while a text is found by a linear scan whose position is cast back to the enumeration. Table
 * order and enumeration order therefore have to agree row by row. An element's accepted attributes
 * are its own set joined, for kinds marked eoBaseSet, with one shared base set.
 */
#include "report/pictures/svg/svgcomponents.h"

#include <array>

namespace tarmin::report {

namespace {

using W = TSVGSpecificWord;
using A = TSVGAttribute;
using E = TSVGElement;
using O = TSVGElementOptions;
using D = TSVGDirection;

// Texts in the order of TSVGSpecificWord; the first three are markers without a text.
constexpr std::array<const char *, kSVGSpecificWordCount> kWordTexts = {
    "", "", "", "font",
    "align", "alphabetic", "arcs", "auto", "bevel", "bold", "bolder", "butt", "catch-all", "central",
    "collapse", "context-fill", "context-stroke", "currentcolor", "end", "evenodd", "exact", "hanging",
    "hidden", "ideographic", "inherit", "italic", "left", "lighter", "line-through", "mathematical",
    "meet", "middle", "miter", "miter-clip", "no-change", "none", "nonzero", "normal",
    "objectBoundingBox", "oblique", "overline", "pad", "reflect", "repeat", "reset-size", "right",
    "round", "slice", "square", "start", "stretch", "text-after-edge", "text-before-edge",
    "text-bottom", "text-top", "transparent", "underline", "use-script", "userSpaceOnUse", "visible",
    "xMinYMin", "xMinYMid", "xMinYMax", "xMidYMin", "xMidYMid", "xMidYMax", "xMaxYMin", "xMaxYMid",
    "xMaxYMax",
};

// Includes every value from 0 up to the count, so it depends on the enumeration having no gaps. It
// is evaluated at compile time to build kAllCSS.
constexpr TSVGElementSet allElements()
{
    TSVGElementSet s;
    for (int i = 0; i < kSVGElementCount; ++i)
        s.Include(E(i));
    return s;
}

// For names that no element accepts as a style property and that have to be written as attributes.
constexpr TSVGElementSet kNoCSS{};
constexpr TSVGElementSet kAllCSS = allElements();
// Used for cx and cy. A radialGradient takes them too, but as attributes, which is why it is
// missing from this set.
constexpr TSVGElementSet kCircleEllipse{E::el_circle, E::el_ellipse};
// Used for r; as with cx and cy, the radius of a radialGradient is not a style property.
constexpr TSVGElementSet kCircle{E::el_circle};
constexpr TSVGElementSet kEllipseRect{E::el_ellipse, E::el_rect};
// Used for x, y, width and height. The pattern kind has all four and the text kinds x and y as
// plain attributes, so they are not listed.
constexpr TSVGElementSet kBoxElements{E::el_image, E::el_rect, E::el_svg, E::el_use};

// In the order of TSVGAttribute.
constexpr std::array<TSVGAttributeData, kSVGAttributeCount> kAttributes = {{
    {"class", D::sdNo, kNoCSS},
    {"clip-path", D::sdNo, kAllCSS},
    {"clip-rule", D::sdNo, kAllCSS},
    {"clipPathUnits", D::sdNo, kNoCSS},
    {"color", D::sdNo, kAllCSS},
    {"cx", D::sdHorizontal, kCircleEllipse},
    {"cy", D::sdVertical, kCircleEllipse},
    {"d", D::sdNo, kNoCSS},
    {"display", D::sdNo, kAllCSS},
    {"dominant-baseline", D::sdNo, kAllCSS},
    {"dx", D::sdHorizontal, kNoCSS},
    {"dy", D::sdVertical, kNoCSS},
    {"fill", D::sdNo, kAllCSS},
    {"fill-opacity", D::sdNo, kAllCSS},
    {"fill-rule", D::sdNo, kAllCSS},
    {"font-family", D::sdNo, kAllCSS},
    {"font-size", D::sdDiagonal, kAllCSS},
    {"font-style", D::sdNo, kAllCSS},
    {"font-weight", D::sdNo, kAllCSS},
    {"fr", D::sdDiagonal, kNoCSS},
    {"fx", D::sdHorizontal, kNoCSS},
    {"fy", D::sdVertical, kNoCSS},
    {"gradientTransform", D::sdNo, kNoCSS},
    {"gradientUnits", D::sdNo, kNoCSS},
    {"height", D::sdVertical, kBoxElements},
    {"href", D::sdNo, kNoCSS},
    {"id", D::sdNo, kNoCSS},
    {"method", D::sdNo, kNoCSS},
    {"offset", D::sdNo, kNoCSS},
    {"opacity", D::sdNo, kAllCSS},
    {"path", D::sdNo, kNoCSS},
    {"patternContentUnits", D::sdNo, kNoCSS},
    {"patternTransform", D::sdNo, kNoCSS},
    {"patternUnits", D::sdNo, kNoCSS},
    {"points", D::sdNo, kNoCSS},
    {"preserveAspectRatio", D::sdNo, kNoCSS},
    {"r", D::sdDiagonal, kCircle},
    {"rx", D::sdHorizontal, kEllipseRect},
    {"ry", D::sdVertical, kEllipseRect},
    {"side", D::sdNo, kNoCSS},
    {"spacing", D::sdNo, kNoCSS},
    {"spreadMethod", D::sdNo, kNoCSS},
    {"startOffset", D::sdDiagonal, kNoCSS},
    {"stop-color", D::sdNo, kAllCSS},
    {"stop-opacity", D::sdNo, kAllCSS},
    {"stroke", D::sdNo, kAllCSS},
    {"stroke-dasharray", D::sdDiagonal, kAllCSS},
    {"stroke-dashoffset", D::sdDiagonal, kAllCSS},
    {"stroke-linecap", D::sdNo, kAllCSS},
    {"stroke-linejoin", D::sdNo, kAllCSS},
    {"stroke-miterlimit", D::sdDiagonal, kAllCSS},
    {"stroke-opacity", D::sdNo, kAllCSS},
    {"stroke-width", D::sdDiagonal, kAllCSS},
    {"style", D::sdNo, kNoCSS},
    {"systemLanguage", D::sdNo, kNoCSS},
    {"transform", D::sdNo, kAllCSS},
    {"text-anchor", D::sdNo, kAllCSS},
    {"text-decoration", D::sdNo, kAllCSS},
    {"viewBox", D::sdNo, kNoCSS},
    {"visibility", D::sdNo, kAllCSS},
    {"width", D::sdHorizontal, kBoxElements},
    {"x", D::sdHorizontal, kBoxElements},
    {"x1", D::sdHorizontal, kNoCSS},
    {"x2", D::sdHorizontal, kNoCSS},
    {"y", D::sdVertical, kBoxElements},
    {"y1", D::sdVertical, kNoCSS},
    {"y2", D::sdVertical, kNoCSS},
}};

// Grouping elements: their bounds are the union of the children's bounds, and they have no shape
// of their own to measure.
constexpr TSVGElementOptionSet kContainer{O::eoHaveChild, O::eoChildBounds, O::eoPaint, O::eoMatrix, O::eoBaseSet};
// Drawn shapes: without eoHaveChild their child nodes are not read, and their bounds come from
// CalcSelfBounds.
constexpr TSVGElementOptionSet kShape{O::eoSelfBounds, O::eoPaint, O::eoMatrix, O::eoBaseSet};
// Kinds that are not painted in place, which also covers clipPath and defs. They have neither
// eoPaint nor a bounds option, so IsNeedsPainting is false for them and ClarifyBounds leaves them
// out of the parent's union.
constexpr TSVGElementOptionSet kPaintServer{O::eoHaveChild, O::eoMatrix, O::eoBaseSet};
// Text both measures itself and holds further text elements, so its bounds join the two.
constexpr TSVGElementOptionSet kTextElement{O::eoHaveChild, O::eoSelfBounds, O::eoChildBounds, O::eoPaint,
                                            O::eoMatrix, O::eoBaseSet};

// In the order of TSVGElement.
const std::array<TSVGElementData, kSVGElementCount> kElements = {{
    {"#pathelement", {}, {}},
    {"#text", {}, {}},
    {"a", kContainer, {A::at_href, A::at_systemLanguage}},
    {"circle", kShape, {A::at_cx, A::at_cy, A::at_r, A::at_systemLanguage}},
    {"clipPath", kPaintServer, {A::at_clipPathUnits, A::at_systemLanguage}},
    {"defs", kPaintServer, {A::at_systemLanguage}},
    {"ellipse", kShape, {A::at_cx, A::at_cy, A::at_rx, A::at_ry, A::at_systemLanguage}},
    {"g", kContainer, {A::at_systemLanguage}},
    {"image",
     {O::eoSelfBounds, O::eoPaint, O::eoMatrix},
     {A::at_clip_path, A::at_display, A::at_height, A::at_href, A::at_opacity, A::at_preserveAspectRatio,
      A::at_systemLanguage, A::at_transform, A::at_visibility, A::at_width, A::at_x, A::at_y}},
    {"line", kShape, {A::at_systemLanguage, A::at_x1, A::at_x2, A::at_y1, A::at_y2}},
    {"linearGradient", kPaintServer,
     {A::at_gradientTransform, A::at_gradientUnits, A::at_href, A::at_spreadMethod, A::at_x1, A::at_x2,
      A::at_y1, A::at_y2}},
    {"path", kShape, {A::at_d, A::at_systemLanguage}},
    {"pattern",
     {O::eoHaveChild, O::eoBaseSet},
     {A::at_height, A::at_href, A::at_patternContentUnits, A::at_patternTransform, A::at_patternUnits,
      A::at_preserveAspectRatio, A::at_systemLanguage, A::at_viewBox, A::at_width, A::at_x, A::at_y}},
    {"polygon", kShape, {A::at_points, A::at_systemLanguage}},
    {"polyline", kShape, {A::at_points, A::at_systemLanguage}},
    {"radialGradient", kPaintServer,
     {A::at_cx, A::at_cy, A::at_fr, A::at_fx, A::at_fy, A::at_gradientTransform, A::at_gradientUnits,
      A::at_href, A::at_r, A::at_spreadMethod}},
    {"rect", kShape, {A::at_height, A::at_rx, A::at_ry, A::at_systemLanguage, A::at_width, A::at_x, A::at_y}},
    {"stop", {}, {A::at_color, A::at_offset, A::at_stop_color, A::at_stop_opacity}},
    {"style", {}, {}},
    {"svg",
     {O::eoHaveChild, O::eoSelfBounds, O::eoPaint, O::eoMatrix, O::eoBaseSet},
     {A::at_height, A::at_preserveAspectRatio, A::at_systemLanguage, A::at_viewBox, A::at_width, A::at_x,
      A::at_y}},
    {"switch", kContainer, {A::at_systemLanguage}},
    {"text", kTextElement, {A::at_dominant_baseline, A::at_dx, A::at_dy, A::at_systemLanguage, A::at_x, A::at_y}},
    {"textPath", kTextElement, {A::at_dominant_baseline, A::at_href, A::at_startOffset, A::at_systemLanguage}},
    {"tspan", kTextElement, {A::at_dominant_baseline, A::at_dx, A::at_dy, A::at_systemLanguage, A::at_x, A::at_y}},
    {"use",
     {O::eoChildBounds, O::eoPaint, O::eoMatrix, O::eoBaseSet},
     {A::at_height, A::at_href, A::at_systemLanguage, A::at_width, A::at_x, A::at_y}},
}};

// Each of these is marked kAllCSS in the attribute table. systemLanguage is not among them, so the
// kinds that accept it list it themselves; image has no eoBaseSet and repeats the few it needs,
// such as opacity and transform.
constexpr TSVGAttributeSet kBaseAttributes{
    A::at_clip_path, A::at_clip_rule, A::at_color, A::at_display, A::at_fill, A::at_fill_opacity,
    A::at_fill_rule, A::at_font_family, A::at_font_size, A::at_font_style, A::at_font_weight, A::at_opacity,
    A::at_stroke, A::at_stroke_dasharray, A::at_stroke_dashoffset, A::at_stroke_linecap,
    A::at_stroke_linejoin, A::at_stroke_miterlimit, A::at_stroke_opacity, A::at_stroke_width,
    A::at_transform, A::at_text_anchor, A::at_text_decoration, A::at_visibility};

// Returns the first exact match and leaves out alone when there is none. nameOf must give a
// non-null pointer for every index below N, since its first character is read at once; a row left
// out of a fixed-size table would end up as a null name.
template <typename Enum, size_t N, typename NameOf>
bool findByName(const QString &text, Enum &out, NameOf nameOf)
{
    for (size_t i = 0; i < N; ++i) {
        const char *name = nameOf(i);
        // Entries without a text, such as the marker words, are passed over, so empty input cannot
        // select one of them.
        if (*name && text == QLatin1String(name)) {
            out = Enum(i);
            return true;
        }
    }
    return false;
}

} // namespace

QString SVGSpecificWordText(TSVGSpecificWord word)
{
    // The value is used as an index without a check. The three marker words give an empty string.
    return QLatin1String(kWordTexts[size_t(word)]);
}

const TSVGAttributeData &SVGAttributeData(TSVGAttribute attribute)
{
    // The reference points into a constant table, so callers may keep it for the life of the
    // program.
    return kAttributes[size_t(attribute)];
}

const TSVGElementData &SVGElementData(TSVGElement element)
{
    return kElements[size_t(element)];
}

TSVGAttributeSet SVGBaseAttributes()
{
    return kBaseAttributes;
}

TSVGAttributeSet SVGAcceptedAttributes(TSVGElement element)
{
    const TSVGElementData &data = SVGElementData(element);
    // A rect, for example, has 7 attributes of its own and gains the 24 of the base set, 31 in
    // all, while a stop has no eoBaseSet and stays at its 4.
    return data.Options.Contains(O::eoBaseSet) ? data.Attributes | kBaseAttributes : data.Attributes;
}

bool FindSVGSpecificWord(const QString &text, TSVGSpecificWord &word)
{
    // Words that share a table are not told apart by attribute: a caller has to check whether the
    // word found makes sense where it stood.
    return findByName<TSVGSpecificWord, kWordTexts.size()>(text, word, [](size_t i) { return kWordTexts[i]; });
}

bool FindSVGAttribute(const QString &name, TSVGAttribute &attribute)
{
    return findByName<TSVGAttribute, kAttributes.size()>(name, attribute, [](size_t i) { return kAttributes[i].Name; });
}

bool FindSVGElement(const QString &name, TSVGElement &element)
{
    // The internal names "#text" and "#pathelement" are found as well, so a caller reading a
    // document has to treat those two kinds apart from real elements.
    return findByName<TSVGElement, kElements.size()>(name, element, [](size_t i) { return kElements[i].Name; });
}

} // namespace tarmin::report
