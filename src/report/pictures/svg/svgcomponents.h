/*
 * Defines the enumerations that stand for SVG names and the records that describe each attribute
 * and element kind. The values run from 0 without gaps and serve as table indexes and as members
 * of TEnumSet, so sets of words, attributes, elements and options can be combined and tested
 * cheaply. Lookup functions lead from a value to its record and from a name to its value.
 */
#pragma once
#include "report/pictures/svg/enumset.h"

#include <QString>

// The fixed name tables of the SVG model: keywords, attributes and element kinds, indexed by
// their enumerations.
namespace tarmin::report {

// The order has to match the list of texts position by position; a value inserted here needs its
// text at the same place.
enum class TSVGSpecificWord : uint8_t {
    // The first three name no SVG keyword. qnv_RGBA and qnv_URI tell what a paint holds, and
    // qnv_noMater marks a plain value with no keyword in force.
    qnv_noMater, qnv_RGBA, qnv_URI, css_font,
    svg_align, svg_alphabetic, svg_arcs, svg_auto, svg_bevel, svg_bold, svg_bolder, svg_butt,
    svg_catch_all, svg_central, svg_collapse, svg_context_fill, svg_context_stroke,
    svg_currentcolor, svg_end, svg_evenodd, svg_exact, svg_hanging, svg_hidden, svg_ideographic,
    svg_inherit, svg_italic, svg_left, svg_lighter, svg_line_through, svg_mathematical, svg_meet,
    svg_middle, svg_miter, svg_miter_clip, svg_no_change, svg_none, svg_nonzero, svg_normal,
    svg_objectBoundingBox, svg_oblique, svg_overline, svg_pad, svg_reflect, svg_repeat,
    svg_reset_size, svg_right, svg_round, svg_slice, svg_square, svg_start, svg_stretch,
    svg_text_after_edge, svg_text_before_edge, svg_text_bottom, svg_text_top, svg_transparent,
    svg_underline, svg_use_script, svg_userSpaceOnUse, svg_visible, svg_xMinYMin, svg_xMinYMid,
    svg_xMinYMax, svg_xMidYMin, svg_xMidYMid, svg_xMidYMax, svg_xMaxYMin, svg_xMaxYMid,
    svg_xMaxYMax,
};
// Derived from the last enumerator, so a value appended after it requires a change here; the same
// holds for the other two counts.
constexpr int kSVGSpecificWordCount = int(TSVGSpecificWord::svg_xMaxYMax) + 1;
using TSVGWordSet = TEnumSet<TSVGSpecificWord>;

enum class TSVGAttribute : uint8_t {
    at_class, at_clip_path, at_clip_rule, at_clipPathUnits, at_color, at_cx, at_cy, at_d,
    at_display, at_dominant_baseline, at_dx, at_dy, at_fill, at_fill_opacity, at_fill_rule,
    at_font_family, at_font_size, at_font_style, at_font_weight, at_fr, at_fx, at_fy,
    at_gradientTransform, at_gradientUnits, at_height, at_href, at_id, at_method, at_offset,
    at_opacity, at_path, at_patternContentUnits, at_patternTransform, at_patternUnits, at_points,
    at_preserveAspectRatio, at_r, at_rx, at_ry, at_side, at_spacing, at_spreadMethod,
    at_startOffset, at_stop_color, at_stop_opacity, at_stroke, at_stroke_dasharray,
    at_stroke_dashoffset, at_stroke_linecap, at_stroke_linejoin, at_stroke_miterlimit,
    at_stroke_opacity, at_stroke_width, at_style, at_systemLanguage, at_transform,
    at_text_anchor, at_text_decoration, at_viewBox, at_visibility, at_width, at_x, at_x1, at_x2,
    at_y, at_y1, at_y2,
};
constexpr int kSVGAttributeCount = int(TSVGAttribute::at_y2) + 1;
using TSVGAttributeSet = TEnumSet<TSVGAttribute>;

enum class TSVGElement : uint8_t {
    // The first two kinds stand for document content without a tag of its own, and
    // CreateSVGElement makes no object for them.
    el_PathElement, el_PlainText, el_a, el_circle, el_clipPath, el_defs, el_ellipse, el_g,
    el_image, el_line, el_linearGradient, el_path, el_pattern, el_polygon, el_polyline,
    el_radialGradient, el_rect, el_stop, el_style, el_svg, el_switch, el_text, el_textPath,
    el_tspan, el_use,
};
constexpr int kSVGElementCount = int(TSVGElement::el_use) + 1;
using TSVGElementSet = TEnumSet<TSVGElement>;

// Which viewport dimension a percentage of the attribute refers to.
enum class TSVGDirection : uint8_t { sdNo, sdHorizontal, sdVertical, sdDiagonal };

// These steer the element code: whether child nodes are read, whether bounds come from the
// element, its children or both, whether it is painted, whether it takes part in the matrix pass
// and whether it accepts the shared attributes.
enum class TSVGElementOptions : uint8_t { eoHaveChild, eoSelfBounds, eoChildBounds, eoPaint, eoMatrix, eoBaseSet };
using TSVGElementOptionSet = TEnumSet<TSVGElementOptions>;

struct TSVGAttributeData {
    const char *Name;
    // With sdNo there is no reference size, and asking an element for one raises an error.
    TSVGDirection Direction;
    // The elements on which the name is also accepted as a style property.
    TSVGElementSet CSS;
};

struct TSVGElementData {
    const char *Name;
    TSVGElementOptionSet Options;
    // The kind's own attributes alone; use SVGAcceptedAttributes for the full set.
    TSVGAttributeSet Attributes;
};

QString SVGSpecificWordText(TSVGSpecificWord word);
const TSVGAttributeData &SVGAttributeData(TSVGAttribute attribute);
const TSVGElementData &SVGElementData(TSVGElement element);
// The attributes every element with eoBaseSet accepts beside its own.
TSVGAttributeSet SVGBaseAttributes();
// Own attributes, plus the base set when the kind has eoBaseSet.
TSVGAttributeSet SVGAcceptedAttributes(TSVGElement element);

// Exact, case-sensitive lookups; false when the text names nothing.
bool FindSVGSpecificWord(const QString &text, TSVGSpecificWord &word);
bool FindSVGAttribute(const QString &name, TSVGAttribute &attribute);
bool FindSVGElement(const QString &name, TSVGElement &element);

} // namespace tarmin::report
