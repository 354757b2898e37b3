// The name tables against lists typed from the element and attribute tables as published.
#include "report/pictures/svg/svgcomponents.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tarmin::report;

namespace {

// Turns a set into its attribute names by testing every enumerator in turn. Sorting makes the
// result independent of the enumeration order, so the expected lists can be typed in any order as
// long as they pass through sorted().
QStringList names(const TSVGAttributeSet &set)
{
    QStringList out;
    for (int i = 0; i < kSVGAttributeCount; ++i) {
        if (set.Contains(TSVGAttribute(i)))
            out << QLatin1String(SVGAttributeData(TSVGAttribute(i)).Name);
    }
    out.sort();
    return out;
}

// Skipping empty parts matters for elements without attributes: an empty text must give an empty
// list, not a list with one empty name.
QStringList sorted(const char *text)
{
    QStringList out = QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    out.sort();
    return out;
}

// The 24 shared names, the same number the size test demands of SVGBaseAttributes. The literals
// are joined by the compiler, so the blank at the end of each piece is needed; without it
// "font-style" and "font-weight" would fuse into one name.
const char kBase[] = "clip-path clip-rule color display fill fill-opacity fill-rule font-family font-size font-style "
                     "font-weight opacity stroke stroke-dasharray stroke-dashoffset stroke-linecap stroke-linejoin "
                     "stroke-miterlimit stroke-opacity stroke-width transform text-anchor text-decoration visibility";

} // namespace

TEST(SvgTables, SizesAndOrder)
{
    // These counts are fixed on purpose as plain numbers. An entry added to or removed from an
    // enumeration fails here first, a reminder that the typed lists in the other tests have to
    // follow.
    EXPECT_EQ(kSVGSpecificWordCount, 69);
    EXPECT_EQ(kSVGAttributeCount, 67);
    EXPECT_EQ(kSVGElementCount, 25);
    EXPECT_EQ(SVGBaseAttributes().Count(), 24);
    // This word has an enumerator but no text, so it can never be found by name. The next lines
    // probe names spread over the table, including hyphenated ones whose enumerators use an
    // underscore; an entry out of step with its enumerator shows up as the wrong text.
    EXPECT_EQ(SVGSpecificWordText(TSVGSpecificWord::qnv_URI), QString());
    EXPECT_EQ(SVGSpecificWordText(TSVGSpecificWord::css_font), QStringLiteral("font"));
    EXPECT_EQ(SVGSpecificWordText(TSVGSpecificWord::svg_catch_all), QStringLiteral("catch-all"));
    EXPECT_EQ(SVGSpecificWordText(TSVGSpecificWord::svg_use_script), QStringLiteral("use-script"));
    EXPECT_EQ(SVGSpecificWordText(TSVGSpecificWord::svg_xMaxYMax), QStringLiteral("xMaxYMax"));
    EXPECT_STREQ(SVGAttributeData(TSVGAttribute::at_fr).Name, "fr");
    EXPECT_STREQ(SVGAttributeData(TSVGAttribute::at_y2).Name, "y2");
    EXPECT_STREQ(SVGElementData(TSVGElement::el_use).Name, "use");

    // Every name is found again, exactly and with its case only.
    for (int i = 0; i < kSVGSpecificWordCount; ++i) {
        TSVGSpecificWord w;
        const QString text = SVGSpecificWordText(TSVGSpecificWord(i));
        // Words without text must not be found, and for them w stays unset, which is why it is
        // compared only when there is a text. Two entries sharing one text would also fail, as the
        // lookup can return only one index.
        EXPECT_EQ(FindSVGSpecificWord(text, w), !text.isEmpty());
        if (!text.isEmpty()) {
            EXPECT_EQ(int(w), i) << text.toStdString();
        }
    }
    for (int i = 0; i < kSVGAttributeCount; ++i) {
        TSVGAttribute a;
        // The assertion stops the test on a failed lookup, so the uninitialised variable is not
        // read afterwards.
        ASSERT_TRUE(FindSVGAttribute(QLatin1String(SVGAttributeData(TSVGAttribute(i)).Name), a));
        EXPECT_EQ(int(a), i);
    }
    TSVGElement e;
    EXPECT_TRUE(FindSVGElement(QStringLiteral("linearGradient"), e));
    EXPECT_EQ(e, TSVGElement::el_linearGradient);
    EXPECT_FALSE(FindSVGElement(QStringLiteral("Rect"), e));
    EXPECT_FALSE(FindSVGElement(QStringLiteral("lineargradient"), e));
}

TEST(SvgTables, AcceptedAttributesOfEachElement)
{
    using E = TSVGElement;
    // The column own lists what the element's table entry itself holds, and baseSet tells whether
    // the shared names are added to the accepted set. Image does not take the shared set and
    // therefore names its few presentation attributes itself.
    const struct {
        E element;
        bool baseSet;
        const char *own;
    } rows[] = {
        {E::el_PathElement, false, ""},
        {E::el_PlainText, false, ""},
        {E::el_a, true, "href systemLanguage"},
        {E::el_circle, true, "cx cy r systemLanguage"},
        {E::el_clipPath, true, "clipPathUnits systemLanguage"},
        {E::el_defs, true, "systemLanguage"},
        {E::el_ellipse, true, "cx cy rx ry systemLanguage"},
        {E::el_g, true, "systemLanguage"},
        {E::el_image, false,
         "clip-path display height href opacity preserveAspectRatio systemLanguage transform visibility width x y"},
        {E::el_line, true, "systemLanguage x1 x2 y1 y2"},
        {E::el_linearGradient, true, "gradientTransform gradientUnits href spreadMethod x1 x2 y1 y2"},
        {E::el_path, true, "d systemLanguage"},
        {E::el_pattern, true,
         "height href patternContentUnits patternTransform patternUnits preserveAspectRatio systemLanguage viewBox width x y"},
        {E::el_polygon, true, "points systemLanguage"},
        {E::el_polyline, true, "points systemLanguage"},
        {E::el_radialGradient, true, "cx cy fr fx fy gradientTransform gradientUnits href r spreadMethod"},
        {E::el_rect, true, "height rx ry systemLanguage width x y"},
        {E::el_stop, false, "color offset stop-color stop-opacity"},
        {E::el_style, false, ""},
        {E::el_svg, true, "height preserveAspectRatio systemLanguage viewBox width x y"},
        {E::el_switch, true, "systemLanguage"},
        {E::el_text, true, "dominant-baseline dx dy systemLanguage x y"},
        {E::el_textPath, true, "dominant-baseline href startOffset systemLanguage"},
        {E::el_tspan, true, "dominant-baseline dx dy systemLanguage x y"},
        {E::el_use, true, "height href systemLanguage width x y"},
    };
    // Ties the table to the enumeration: a new element needs a row here before the test passes
    // again.
    ASSERT_EQ(int(std::size(rows)), kSVGElementCount);
    for (const auto &row : rows) {
        const QString label = QLatin1String(SVGElementData(row.element).Name);
        EXPECT_EQ(names(SVGElementData(row.element).Attributes), sorted(row.own)) << label.toStdString();
        QStringList accepted = sorted(row.own);
        if (row.baseSet)
            accepted += sorted(kBase);
        // A set holds an attribute once, so the expected list must too, even if a row names a
        // shared attribute. For circle, 4 own names and 24 shared ones give 28 accepted
        // attributes.
        accepted.removeDuplicates();
        accepted.sort();
        EXPECT_EQ(names(SVGAcceptedAttributes(row.element)), accepted) << label.toStdString();
    }
}

TEST(SvgTables, ElementOptions)
{
    using E = TSVGElement;
    using O = TSVGElementOptions;
    // A selection of elements with their complete option sets; the comparison is for equality, so
    // a surplus option fails as well as a missing one. In these rows eoBaseSet is present just
    // where the accepted attributes above include the shared ones.
    const struct {
        E element;
        TSVGElementOptionSet options;
    } rows[] = {
        {E::el_PathElement, {}},
        {E::el_a, {O::eoHaveChild, O::eoChildBounds, O::eoPaint, O::eoMatrix, O::eoBaseSet}},
        {E::el_clipPath, {O::eoHaveChild, O::eoMatrix, O::eoBaseSet}},
        {E::el_image, {O::eoSelfBounds, O::eoPaint, O::eoMatrix}},
        {E::el_pattern, {O::eoHaveChild, O::eoBaseSet}},
        {E::el_stop, {}},
        {E::el_svg, {O::eoHaveChild, O::eoSelfBounds, O::eoPaint, O::eoMatrix, O::eoBaseSet}},
        {E::el_text, {O::eoHaveChild, O::eoSelfBounds, O::eoChildBounds, O::eoPaint, O::eoMatrix, O::eoBaseSet}},
        {E::el_use, {O::eoChildBounds, O::eoPaint, O::eoMatrix, O::eoBaseSet}},
    };
    for (const auto &row : rows)
        EXPECT_TRUE(SVGElementData(row.element).Options == row.options) << SVGElementData(row.element).Name;
}

TEST(SvgTables, DirectionsAndStyleProperties)
{
    const struct {
        TSVGDirection direction;
        const char *names;
    } directions[] = {
        {TSVGDirection::sdHorizontal, "cx dx fx rx width x x1 x2"},
        {TSVGDirection::sdVertical, "cy dy fy ry height y y1 y2"},
        {TSVGDirection::sdDiagonal,
         "font-size fr r startOffset stroke-dasharray stroke-dashoffset stroke-miterlimit stroke-width"},
    };
    // The table stores one direction per attribute, so the loop gathers the attributes of each
    // direction to compare whole groups. An attribute given a direction by mistake fails here just
    // like one that lost it.
    for (const auto &d : directions) {
        TSVGAttributeSet set;
        for (int i = 0; i < kSVGAttributeCount; ++i) {
            if (SVGAttributeData(TSVGAttribute(i)).Direction == d.direction)
                set.Include(TSVGAttribute(i));
        }
        EXPECT_EQ(names(set), sorted(d.names)) << d.names;
    }

    using E = TSVGElement;
    // These 27 names are the 24 shared ones plus dominant-baseline, stop-color and stop-opacity.
    // They are expected for every element tested, even stop and plain text; the rows add only the
    // geometry an element may take from a style, so rect comes to 33.
    const char kEverywhere[] = "clip-path clip-rule color display dominant-baseline fill fill-opacity fill-rule "
                               "font-family font-size font-style font-weight opacity stop-color stop-opacity stroke "
                               "stroke-dasharray stroke-dashoffset stroke-linecap stroke-linejoin stroke-miterlimit "
                               "stroke-opacity stroke-width transform text-anchor text-decoration visibility";
    const struct {
        E element;
        const char *extra;
    } rows[] = {
        {E::el_circle, "cx cy r"},
        {E::el_ellipse, "cx cy rx ry"},
        {E::el_rect, "rx ry height width x y"},
        {E::el_image, "height width x y"},
        {E::el_svg, "height width x y"},
        {E::el_use, "height width x y"},
        {E::el_g, ""},
        {E::el_stop, ""},
        {E::el_PlainText, ""},
    };
    for (const auto &row : rows) {
        TSVGAttributeSet set;
        for (int i = 0; i < kSVGAttributeCount; ++i) {
            // Each attribute carries the set of elements for which it may come from CSS. The loop
            // turns that around to get all attributes of one element.
            if (SVGAttributeData(TSVGAttribute(i)).CSS.Contains(row.element))
                set.Include(TSVGAttribute(i));
        }
        QStringList expected = sorted(kEverywhere) + sorted(row.extra);
        expected.sort();
        EXPECT_EQ(names(set), expected) << SVGElementData(row.element).Name;
    }
}
