// Values of SVG attributes: numbers, paints, lengths, lists, fonts and aspect ratios. Every
// table runs under the C locale and under ru_RU, whose decimal comma must not change a thing.
#include "report/pictures/svg/cssstyle.h"
#include "report/pictures/svg/svgcolor.h"
#include "report/pictures/svg/svgparse.h"

#include <QColor>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

using namespace tarmin::report;
using W = TSVGSpecificWord;

namespace {

// Runs each test once per locale name passed as the parameter. The locale belongs to the whole
// process, so it has to be set before the test body and put back afterwards.
class SvgValues : public ::testing::TestWithParam<const char *> {
protected:
    // setlocale returns null when the system does not have the locale. The fatal assertion in
    // SetUp then keeps the test body from running, which would otherwise pass under the old locale
    // and prove nothing.
    void SetUp() override
    {
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr)
            << "locale " << GetParam() << " is missing (scripts/deps.sh generates it)";
    }
    // Restores the C locale so that tests running later in the same process do not inherit the
    // decimal comma.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// Flattens a paint into one comparable text and reads only the fields that belong to its kind. The
// number formatting of QString::arg with these plain markers ignores the C locale, so the expected
// texts hold under both parameters.
QString paintText(const TSVGPaint &p)
{
    switch (p.SW) {
    case W::qnv_RGBA:
        return QStringLiteral("%1 %2 %3 %4").arg(p.R).arg(p.G).arg(p.B).arg(p.Alpha);
    case W::qnv_URI:
        return QStringLiteral("uri ") + p.URI;
    default:
        return SVGSpecificWordText(p.SW);
    }
}

// Answers from a fixed list so that the font tests do not depend on what the machine has
// installed. It compares without regard to case, which the lowercase "dejavu sans" row needs in
// order to be found.
class FakeCatalog final : public TFontCatalog {
public:
    explicit FakeCatalog(QStringList fonts) : fonts_(std::move(fonts)) {}
    bool IsFontInstalled(const QString &family) const override { return fonts_.contains(family, Qt::CaseInsensitive); }

private:
    QStringList fonts_;
};

QString styleText(const TqnvCSSStyle &s)
{
    return s.Text();
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Locales, SvgValues, ::testing::Values("C", "ru_RU.UTF-8"));

TEST_P(SvgValues, Numbers)
{
    // A single comma counts as the decimal point, and blanks around the number are allowed.
    // Out-of-range values differ by direction: 1e-400 is too small for a double and is accepted as
    // 0, while 1e400 is too large and is refused.
    const struct {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5}, {"1,5", true, 1.5}, {" +2\t", true, 2}, {".5", true, 0.5}, {"5.", true, 5},
        {"1E+3", true, 1000}, {"-2.5e-1", true, -0.25}, {"1e-400", true, 0},
        {"1.5.5", false, 0}, {"1e", false, 0}, {"", false, 0}, {"-", false, 0}, {"inf", false, 0},
        {"nan", false, 0}, {"1e400", false, 0}, {"-1e400", false, 0}, {"0x10", false, 0}, {"1 2", false, 0},
    };
    for (const auto &c : cases) {
        // Starting from 42 shows that a refused text writes 0 to the result and does not leave the
        // earlier value in place.
        double v = 42;
        EXPECT_EQ(ParseSVGFloat(QString::fromUtf8(c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    double v;
    EXPECT_FALSE(ParseSVGFloat(QStringLiteral("\uFF11"), v)) << "only ASCII digits";
    // A sign starts a new number and gets a blank before it, unless it follows e or E, where it
    // belongs to the exponent. That lets "10-5" be read as two numbers and "1e-5" as one.
    EXPECT_EQ(SpaceNumberSigns(QStringLiteral("10-5+1e-5E+2")), QStringLiteral("10 -5 +1e-5E+2"));
}

TEST_P(SvgValues, Paints)
{
    // Channels are limited to 0 to 255 and percentages are rounded, so 50% is 127.5 and becomes
    // 128. Hues wrap around: -240 degrees is the same as 120, which is green. An alpha of 7 is
    // limited to 1.
    const struct {
        const char *text;
        const char *result;  // "unchanged": the paint keeps its start value
    } cases[] = {
        {"#F0A", "255 0 170 1"}, {"#ff00aa", "255 0 170 1"}, {"#12345", "unchanged"}, {"#12345678", "unchanged"},
        {"#GG0", "unchanged"}, {"red", "255 0 0 1"}, {"RED", "255 0 0 1"}, {"None", "unchanged"},
        {"none", "none"}, {"transparent", "none"}, {"currentcolor", "currentcolor"}, {"currentColor", "currentcolor"},
        {"inherit", "inherit"}, {"context-fill", "context-fill"}, {"context-stroke", "context-stroke"},
        {"rgb(100%, 50%, 0%)", "255 128 0 1"}, {"rgb(300, -5, 20)", "255 0 20 1"}, {"rgb(1.5, 2, 3)", "unchanged"},
        {"rgb(1, 2)", "unchanged"}, {"rgb(1,2,3,4)", "1 2 3 1"}, {"RGB(1,2,3)", "unchanged"},
        {"rgb(50%x, 0, 0)", "unchanged"}, {"rgb(1e400%, 0, 0)", "unchanged"},
        {"rgba(0, 0, 255, 0.5)", "0 0 255 0.5"}, {"rgba(0, 0, 255, 50%)", "unchanged"}, {"rgba(0,0,255,7)", "0 0 255 1"},
        {"hsl(120, 100%, 50%)", "0 255 0 1"}, {"hsl(-240, 100%, 50%)", "0 255 0 1"},
        {"hsl(120deg, 100%, 50%)", "unchanged"}, {"hsl(120, 100, 50%)", "unchanged"},
        {"hsla(240, 100%, 25%, 0.5)", "0 0 128 0.5"}, {"hsl(0, 0%, 50%)", "128 128 128 1"},
        {"url(#grad1)", "uri grad1"}, {"url('#grad1')", "uri grad1"}, {"url(file.svg)", "unchanged"},
        {"url(#a", "unchanged"}, {"", "unchanged"},
    };
    for (const auto &c : cases) {
        TSVGPaint paint;
        paint.SW = W::qnv_RGBA;
        paint.R = 1;
        paint.G = 2;
        paint.B = 3;
        // The start alpha of 0.25 is one that no row produces. It separates "rgb(1,2,3,4)", which
        // is accepted and gives 1 2 3 with alpha 1, from a text that is refused and leaves the
        // paint alone.
        paint.Alpha = 0.25;
        ParseSVGPaint(QString::fromUtf8(c.text), paint);
        const QString expected = QString::fromUtf8(c.result) == QLatin1String("unchanged")
                                     ? QStringLiteral("1 2 3 0.25")
                                     : QString::fromUtf8(c.result);
        EXPECT_EQ(paintText(paint), expected) << c.text;
    }

    TSVGColorSW color;
    // The second argument names the one keyword this call accepts. Any other keyword leaves the
    // value as it was, while a colour that can be read replaces a keyword stored earlier.
    ParseSVGColor(QStringLiteral("currentcolor"), W::svg_inherit, color);
    EXPECT_EQ(color.SW, W::qnv_noMater) << "a keyword the caller does not accept changes nothing";
    ParseSVGColor(QStringLiteral("inherit"), W::svg_inherit, color);
    EXPECT_EQ(color.SW, W::svg_inherit);
    ParseSVGColor(QStringLiteral("#010203"), W::svg_inherit, color);
    EXPECT_EQ(color.SW, W::qnv_RGBA);
    EXPECT_EQ(color.B, 3);
}

TEST_P(SvgValues, ColourNamesAreThePublishedOnes)
{
    QStringList qtNames = QColor::colorNames();
    // Qt lists "transparent" among its colours, but the paint parser turns it into none, so it has
    // no place in the colour table. With equal counts and each Qt name found, neither list can
    // have a name the other lacks.
    qtNames.removeAll(QStringLiteral("transparent"));
    ASSERT_EQ(TColorNameRGBList::Count(), qtNames.size());
    for (const QString &name : qtNames) {
        TSVGPaint paint;
        ASSERT_TRUE(TColorNameRGBList::DecodeColorName(name.toUpper(), paint)) << name.toStdString();
        const QColor expected(name);
        EXPECT_EQ(paint.R, expected.red()) << name.toStdString();
        EXPECT_EQ(paint.G, expected.green()) << name.toStdString();
        EXPECT_EQ(paint.B, expected.blue()) << name.toStdString();
    }
    TSVGPaint paint;
    // The text begins with a known name, so a lookup that accepts a mere prefix would fail here.
    EXPECT_FALSE(TColorNameRGBList::DecodeColorName(QStringLiteral("reddish"), paint));
}

TEST_P(SvgValues, Lengths)
{
    // Absolute lengths are converted to pixels at 96 per inch while the unit records how they were
    // written: 12pt is 12 * 96 / 72 = 16. Angles become degrees, so 100grad gives 90. Percentages
    // and em keep their number for the caller to resolve, and ex is halved into em-sized units.
    const struct {
        const char *text;
        double value;
        TSVGUnit unit;
    } cases[] = {
        {"12pt", 16, TSVGUnit::suPT}, {"1in", 96, TSVGUnit::suIN}, {"2.5mm", 2.5 * 96 / 25.4, TSVGUnit::suMM},
        {"1cm", 96 / 2.54, TSVGUnit::suCM}, {"2pc", 32, TSVGUnit::suPC}, {"50%", 50, TSVGUnit::suPercent},
        {"1e-2px", 0.01, TSVGUnit::suPX}, {"100grad", 90, TSVGUnit::suGrad}, {"0.5turn", 180, TSVGUnit::suTurn},
        {"3rad", 3 * 180 / M_PI, TSVGUnit::suRad}, {"45deg", 45, TSVGUnit::suDeg}, {"2em", 2, TSVGUnit::suEM},
        {"2ex", 1, TSVGUnit::suEX}, {"1,5", 1.5, TSVGUnit::suNone}, {"1e-5", 1e-5, TSVGUnit::suNone},
        {"12 px", 12, TSVGUnit::suPX}, {"abc", 0, TSVGUnit::suNone}, {"5PX", 0, TSVGUnit::suNone},
        {"1e400", 0, TSVGUnit::suNone}, {"1e308in", 0, TSVGUnit::suIN}, {"pxpx", 0, TSVGUnit::suNone},
    };
    for (const auto &c : cases) {
        // The start value of 7 cm shows what a bad text does: it is overwritten with 0 and no
        // unit. With "1e308in" the number itself is valid and only the conversion overflows, so
        // the value is 0 but the unit stays. An empty text, tested below, changes nothing.
        TSVGLength l{7, TSVGUnit::suCM};
        ParseSVGLength(QString::fromUtf8(c.text), l);
        EXPECT_NEAR(l.Value, c.value, 1e-9) << c.text;
        EXPECT_EQ(l.SVGUnit, c.unit) << c.text;
    }
    TSVGLength l{7, TSVGUnit::suCM};
    ParseSVGLength(QString(), l);
    EXPECT_EQ(l.Value, 7);
    // In this mode a bare number is a fraction of one, so 0.5 is stored as 50 percent. The
    // following "5px" is refused and leaves that result standing.
    ParseSVGLength(QStringLiteral("0.5"), l, TSVGLengthMode::lmPercentage);
    EXPECT_EQ(l.Value, 50);
    EXPECT_EQ(l.SVGUnit, TSVGUnit::suPercent);
    ParseSVGLength(QStringLiteral("5px"), l, TSVGLengthMode::lmPercentage);
    EXPECT_EQ(l.Value, 50) << "a unit other than % is refused in the percentage mode";

    TSVGLengthSW sw;
    // The keyword is recorded in SW and makes LengthSWOrDefault return the fallback of 3 pixels.
    // Reading "4mm" into the same variable must reset SW, or the old keyword would still hide the
    // new length.
    ParseLengthOrKeyword(QStringLiteral("auto"), W::svg_auto, sw);
    EXPECT_EQ(sw.SW, W::svg_auto);
    EXPECT_EQ(LengthSWOrDefault(sw, MakeSVGLength(TSVGUnit::suPX, 3)).Value, 3);
    ParseLengthOrKeyword(QStringLiteral("4mm"), W::svg_auto, sw);
    EXPECT_EQ(sw.SW, W::qnv_noMater);
    EXPECT_EQ(LengthSWOrDefault(sw, MakeSVGLength(TSVGUnit::suPX, 3)).SVGUnit, TSVGUnit::suMM);
    TNumberSW n;
    ParseNumberOrInherit(QStringLiteral("inherit"), n);
    EXPECT_EQ(n.SW, W::svg_inherit);
    ParseNumberOrInherit(QStringLiteral("2,5"), n);
    EXPECT_EQ(n.Value, 2.5);
}

TEST_P(SvgValues, Lists)
{
    // In a list the comma separates, so "1,5" is two numbers here although the single-number
    // parser reads it as 1.5. A part that cannot be read stays in the list as 0, and a text of
    // separators alone gives an empty list.
    const struct {
        const char *text;
        const char *values;
    } lists[] = {
        {"10-5", "10 -5"}, {"1e-5", "1e-05"}, {"1,5", "1 5"}, {"1, 2\t3 ,4", "1 2 3 4"},
        {"10px,20%", "10 20"}, {"1.5.5", "0"}, {" , ", ""},
    };
    for (const auto &c : lists) {
        // The start entry of 9 must vanish in every row, which shows that the parser replaces the
        // list and does not append to it.
        std::vector<TSVGLength> v{{9, TSVGUnit::suNone}};
        ParseSVGLengthList(QString::fromUtf8(c.text), v);
        QStringList got;
        for (const TSVGLength &l : v)
            got << QString::number(l.Value);
        EXPECT_EQ(got.join(QLatin1Char(' ')), QString::fromUtf8(c.values)) << c.text;
    }
    TSVGLengthArraySW array;
    ParseLengthListOrNone(QStringLiteral("none"), array);
    EXPECT_EQ(array.SW, W::svg_none);
    ParseLengthListOrNone(QStringLiteral("5 10"), array);
    EXPECT_EQ(array.SW, W::qnv_noMater);
    EXPECT_EQ(array.Arr.size(), 2u);

    std::vector<TSinglePoint> points;
    // Signs separate the numbers: 1, -2, -3 and -4 pair up as (1, -2) and (-3, -4). The points go
    // on to the next call, where an odd count must leave both of them untouched.
    ParseSVGPoints(QStringLiteral("1-2-3-4"), points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].X, -3);
    EXPECT_EQ(points[1].Y, -4);
    ParseSVGPoints(QStringLiteral("1 2 3"), points);
    EXPECT_EQ(points.size(), 2u) << "an odd count keeps the points";

    TSingleBounds box{1, 1, 1, 1};
    ParseViewBox(QStringLiteral("0,-5 100 50"), box);
    EXPECT_TRUE(SameBounds(box, MakeBounds(0, -5, 100, 50)));
    // Three numbers do not make a box. Unlike the point list, which keeps its old content, the box
    // is set to zeros.
    ParseViewBox(QStringLiteral("1 2 3"), box);
    EXPECT_TRUE(SameBounds(box, MakeBounds(0, 0, 0, 0)));

    // Values are limited to the range 0 to 1 and percentages are divided by 100. An unreadable
    // text gives 0, whereas an empty one keeps the start value of 0.75.
    const struct {
        const char *text;
        double value;
    } opacities[] = {{"0.5", 0.5}, {"50%", 0.5}, {"2", 1}, {"-1", 0}, {"x", 0}, {"", 0.75}, {"1e400", 0}};
    for (const auto &c : opacities) {
        double v = 0.75;
        ParseOpacity(QString::fromUtf8(c.text), v);
        EXPECT_EQ(v, c.value) << c.text;
    }

    QString id = QStringLiteral("old");
    // Without "#" the text is no reference to an element, so the old id stays. Quotes are stripped
    // even when they come after the "#".
    ParseURLReference(QStringLiteral("url(a)"), id);
    EXPECT_EQ(id, QStringLiteral("old"));
    ParseURLReference(QStringLiteral("url(#'clip')"), id);
    EXPECT_EQ(id, QStringLiteral("clip"));
    TSVGStringSW s;
    ParseStringOrInherit(QStringLiteral("inherit"), s);
    EXPECT_EQ(s.SW, W::svg_inherit);
    ParseStringOrInherit(QStringLiteral("a b"), s);
    EXPECT_EQ(s.SW, W::qnv_noMater);
    EXPECT_EQ(s.S, QStringLiteral("a b"));
}

TEST_P(SvgValues, FontWeightsAndDecorations)
{
    // Bold and normal become numbers at once. Bolder and lighter are only recorded as keywords,
    // with the value of 300 untouched, because they depend on the inherited weight;
    // RelativeFontWeight resolves them later. Unknown and empty texts change neither field.
    const struct {
        const char *text;
        W sw;
        double value;
    } cases[] = {{"bold", W::qnv_noMater, 700}, {"normal", W::qnv_noMater, 400}, {"600", W::qnv_noMater, 600},
                 {"bolder", W::svg_bolder, 300}, {"lighter", W::svg_lighter, 300},
                 {"semibold", W::svg_inherit, 300}, {"", W::svg_inherit, 300}};
    for (const auto &c : cases) {
        TNumberSW w{W::svg_inherit, 300};
        ParseFontWeight(QString::fromUtf8(c.text), w);
        EXPECT_EQ(w.SW, c.sw) << c.text;
        EXPECT_EQ(w.Value, c.value) << c.text;
    }
    // Weights move between the steps 400 and 700: bolder turns 300 into 400 and 400 into 700, and
    // lighter goes back from 900 to 700 and from 700 to 400. Beyond the last step, or for any
    // other word, the inherited weight is returned.
    const struct {
        W keyword;
        double inherited, result;
    } relative[] = {{W::svg_bolder, 300, 400}, {W::svg_bolder, 400, 700}, {W::svg_bolder, 700, 700},
                    {W::svg_bolder, 900, 900}, {W::svg_lighter, 900, 700}, {W::svg_lighter, 700, 400},
                    {W::svg_lighter, 400, 400}, {W::svg_lighter, 100, 100}, {W::svg_none, 500, 500}};
    for (const auto &r : relative)
        EXPECT_EQ(RelativeFontWeight(r.keyword, r.inherited), r.result) << r.inherited;

    // The initial overline must be gone afterwards, since the parsed words replace the set. The
    // unknown word and the double blank are skipped without spoiling the others.
    TSVGWordSet words{W::svg_overline};
    ParseTextDecoration(QStringLiteral("underline  line-through foo"), words);
    EXPECT_TRUE(words == (TSVGWordSet{W::svg_underline, W::svg_line_through}));
}

TEST_P(SvgValues, FontShorthand)
{
    // The slash stays at the front of the line height, which lets later code tell that piece from
    // the font size. A single word gives no pieces at all, which is why "Verdana" alone adds no
    // declarations below.
    EXPECT_EQ(SplitFontShorthand(QStringLiteral("12px/14px a")),
              (QStringList{QStringLiteral("12px"), QStringLiteral("/14px"), QStringLiteral("a")}));
    EXPECT_TRUE(SplitFontShorthand(QStringLiteral("Verdana")).isEmpty());
    const struct {
        const char *font;
        const char *declarations;
    } cases[] = {
        {"bold 12px/14px Verdana", "font-weight:bold;font-size:12px;font-style:normal;font-family:Verdana;"},
        {"700 12px Arial", "font-size:700;font-size:12px;font-style:normal;font-weight:normal;font-family:Arial;"},
        {"italic 10pt \"Times New Roman\", serif",
         "font-style:italic;font-size:10pt;font-weight:normal;font-family:Times New Roman, serif;"},
        {"Verdana", ""},
        {"Open Sans", "font-family:Open Sans;"},
    };
    for (const auto &c : cases) {
        TqnvCSSStyle style;
        style.SetStyle(QStringLiteral("font"), QString::fromUtf8(c.font));
        // Only css_font triggers the expansion, so the first call must leave the single entry as
        // it is. The second adds the separate properties behind the original font entry, which
        // remains in the style.
        ClarifyShorthand(style, W::svg_bold);
        EXPECT_EQ(style.Count(), 1);
        ClarifyShorthand(style, W::css_font);
        EXPECT_EQ(styleText(style), QStringLiteral("font:") + QString::fromUtf8(c.font) + QLatin1Char(';')
                                        + QString::fromUtf8(c.declarations))
            << c.font;
    }
}

TEST_P(SvgValues, FontFamilies)
{
    // The first catalog has no serif face and the second has no Arial. Together they cover a
    // generic family that cannot be met and a known name that must be replaced by a similar
    // installed font.
    const FakeCatalog windowsLike({QStringLiteral("Arial"), QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans")});
    const FakeCatalog linuxLike({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Serif"),
                                 QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Mono")});
    const struct {
        const TFontCatalog *catalog;
        const char *families;
        const char *font;
    } cases[] = {
        {&windowsLike, "Foo, sans-serif", "Arial"},
        {&windowsLike, "'Courier New', monospace", "Courier New"},
        {&windowsLike, "times", "Arial"},              // a serif name, no serif face: the last resort
        {&windowsLike, "serif, Courier New", "Courier New"},  // generic without a face, then a known font's family
        {&windowsLike, "\"dejavu sans\"", "dejavu sans"},
        {&linuxLike, "Foo, sans-serif", "Liberation Sans"},
        {&linuxLike, "times", "Liberation Serif"},
        {&linuxLike, "Courier New", "Liberation Mono"},
        {&linuxLike, "cursive", "Liberation Sans"},
        {&linuxLike, "Foo", "Arial"},
        {&linuxLike, "", "Arial"},
    };
    // On the second catalog "times" is taken as a serif name and leads to Liberation Serif. The
    // last resort is Arial even where the catalog does not contain it, so a caller always gets a
    // name in these rows but cannot count on that font being installed.
    for (const auto &c : cases)
        EXPECT_EQ(ResolveFontFamily(QString::fromUtf8(c.families), *c.catalog), QString::fromUtf8(c.font)) << c.families;
    // The empty entry between two commas is kept, so positions in the result match those in the
    // text. Blanks and quotes around a name are removed.
    EXPECT_EQ(SplitFontFamilies(QStringLiteral(" a ,, 'b c' ")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b c")}));
}

TEST_P(SvgValues, AspectRatios)
{
    // Filling 200 by 200 from 100 by 50 needs factors 2 and 4; slice takes the larger for both
    // axes, meet the smaller. For the centred slice the width becomes 400, and half the excess of
    // 200 is the offset 100. For the centred meet the height is 100, so half the missing 100 gives
    // -50.
    const TSingleBounds box = MakeBounds(0, 0, 100, 50);
    const struct {
        const char *text;
        double sx, sy, ox, oy;
    } cases[] = {
        {"xMidYMid slice", 4, 4, 100, 0},
        {"xMidYMid meet", 2, 2, 0, -50},
        {"xMidYMid", 2, 2, 0, -50},
        {"xMaxYMax meet", 2, 2, 0, -100},
        {"xMinYMin slice", 4, 4, 0, 0},
        {"none", 2, 4, 0, 0},
        {"bogus", 2, 2, 0, -50},
    };
    for (const auto &c : cases) {
        // A fresh value is needed per row because "bogus" expects the defaults, which behave like
        // "xMidYMid meet", and not what the previous row left behind.
        TSVGPreserveAspectRatio value;
        ParsePreserveAspectRatio(QString::fromUtf8(c.text), value);
        const TSinglePoint scale = AspectRatioScale(box, value, 200, 200);
        const TSinglePoint offset = AspectRatioOffset(scale, box, value, 200, 200);
        EXPECT_TRUE(SamePoint(scale, MakePoint(c.sx, c.sy))) << c.text;
        EXPECT_TRUE(SamePoint(offset, MakePoint(c.ox, c.oy))) << c.text;
    }
    const TSVGPreserveAspectRatio value;
    // A box without width would mean a division by zero, so the scale falls back to 1. A viewport
    // without width likewise gives no offset.
    EXPECT_TRUE(SamePoint(AspectRatioScale(MakeBounds(0, 0, 0, 50), value, 200, 200), MakePoint(1, 1)));
    EXPECT_TRUE(SamePoint(AspectRatioOffset(MakePoint(1, 1), box, value, 0, 200), MakePoint(0, 0)));
    const TSingleBounds shifted = MakeBounds(10, 20, 100, 50);
    TSVGPreserveAspectRatio minMin;
    ParsePreserveAspectRatio(QStringLiteral("xMinYMin"), minMin);
    // The offset also contains the scaled origin of the box: (10, 20) times 2 is (20, 40). The
    // rows above start at (0, 0) and cannot show this part.
    EXPECT_TRUE(SamePoint(AspectRatioOffset(MakePoint(2, 2), shifted, minMin, 200, 200), MakePoint(20, 40)));
}
