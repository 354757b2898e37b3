/*
 * Turns the text of an SVG paint or colour into a keyword, an RGB value with alpha, or the id of a
 * referenced element. ParseSVGPaint tries the forms in a fixed order: keyword, hexadecimal,
 * function notation, then the colour names, found by binary search in a sorted table. The helpers
 * parse into local variables and write the target once the whole text is accepted, so a failed
 * parse leaves it as it was. ParseSVGColor runs the same parser on a scratch paint and hands on a
 * colour or the one keyword its caller takes.
 */
#include "report/pictures/svg/svgcolor.h"

#include "common/rounding.h"
#include "common/strtoint.h"
#include "report/pictures/svg/svghelpers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarmin::report {

namespace {

// The member order matters, because the table below fills each row by position: name, red, green,
// blue.
struct NamedColor {
    const char *name;
    uint8_t r, g, b;
};

// The colour keywords of SVG 1.1 with their published values, in ascending order.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 240, 248, 255}, {"antiquewhite", 250, 235, 215}, {"aqua", 0, 255, 255},
    {"aquamarine", 127, 255, 212}, {"azure", 240, 255, 255}, {"beige", 245, 245, 220},
    {"bisque", 255, 228, 196}, {"black", 0, 0, 0}, {"blanchedalmond", 255, 235, 205},
    {"blue", 0, 0, 255}, {"blueviolet", 138, 43, 226}, {"brown", 165, 42, 42},
    {"burlywood", 222, 184, 135}, {"cadetblue", 95, 158, 160}, {"chartreuse", 127, 255, 0},
    {"chocolate", 210, 105, 30}, {"coral", 255, 127, 80}, {"cornflowerblue", 100, 149, 237},
    {"cornsilk", 255, 248, 220}, {"crimson", 220, 20, 60}, {"cyan", 0, 255, 255},
    {"darkblue", 0, 0, 139}, {"darkcyan", 0, 139, 139}, {"darkgoldenrod", 184, 134, 11},
    {"darkgray", 169, 169, 169}, {"darkgreen", 0, 100, 0}, {"darkgrey", 169, 169, 169},
    {"darkkhaki", 189, 183, 107}, {"darkmagenta", 139, 0, 139}, {"darkolivegreen", 85, 107, 47},
    {"darkorange", 255, 140, 0}, {"darkorchid", 153, 50, 204}, {"darkred", 139, 0, 0},
    {"darksalmon", 233, 150, 122}, {"darkseagreen", 143, 188, 143}, {"darkslateblue", 72, 61, 139},
    {"darkslategray", 47, 79, 79}, {"darkslategrey", 47, 79, 79}, {"darkturquoise", 0, 206, 209},
    {"darkviolet", 148, 0, 211}, {"deeppink", 255, 20, 147}, {"deepskyblue", 0, 191, 255},
    {"dimgray", 105, 105, 105}, {"dimgrey", 105, 105, 105}, {"dodgerblue", 30, 144, 255},
    {"firebrick", 178, 34, 34}, {"floralwhite", 255, 250, 240}, {"forestgreen", 34, 139, 34},
    {"fuchsia", 255, 0, 255}, {"gainsboro", 220, 220, 220}, {"ghostwhite", 248, 248, 255},
    {"gold", 255, 215, 0}, {"goldenrod", 218, 165, 32}, {"gray", 128, 128, 128},
    {"green", 0, 128, 0}, {"greenyellow", 173, 255, 47}, {"grey", 128, 128, 128},
    {"honeydew", 240, 255, 240}, {"hotpink", 255, 105, 180}, {"indianred", 205, 92, 92},
    {"indigo", 75, 0, 130}, {"ivory", 255, 255, 240}, {"khaki", 240, 230, 140},
    {"lavender", 230, 230, 250}, {"lavenderblush", 255, 240, 245}, {"lawngreen", 124, 252, 0},
    {"lemonchiffon", 255, 250, 205}, {"lightblue", 173, 216, 230}, {"lightcoral", 240, 128, 128},
    {"lightcyan", 224, 255, 255}, {"lightgoldenrodyellow", 250, 250, 210}, {"lightgray", 211, 211, 211},
    {"lightgreen", 144, 238, 144}, {"lightgrey", 211, 211, 211}, {"lightpink", 255, 182, 193},
    {"lightsalmon", 255, 160, 122}, {"lightseagreen", 32, 178, 170}, {"lightskyblue", 135, 206, 250},
    {"lightslategray", 119, 136, 153}, {"lightslategrey", 119, 136, 153}, {"lightsteelblue", 176, 196, 222},
    {"lightyellow", 255, 255, 224}, {"lime", 0, 255, 0}, {"limegreen", 50, 205, 50},
    {"linen", 250, 240, 230}, {"magenta", 255, 0, 255}, {"maroon", 128, 0, 0},
    {"mediumaquamarine", 102, 205, 170}, {"mediumblue", 0, 0, 205}, {"mediumorchid", 186, 85, 211},
    {"mediumpurple", 147, 112, 219}, {"mediumseagreen", 60, 179, 113}, {"mediumslateblue", 123, 104, 238},
    {"mediumspringgreen", 0, 250, 154}, {"mediumturquoise", 72, 209, 204}, {"mediumvioletred", 199, 21, 133},
    {"midnightblue", 25, 25, 112}, {"mintcream", 245, 255, 250}, {"mistyrose", 255, 228, 225},
    {"moccasin", 255, 228, 181}, {"navajowhite", 255, 222, 173}, {"navy", 0, 0, 128},
    {"oldlace", 253, 245, 230}, {"olive", 128, 128, 0}, {"olivedrab", 107, 142, 35},
    {"orange", 255, 165, 0}, {"orangered", 255, 69, 0}, {"orchid", 218, 112, 214},
    {"palegoldenrod", 238, 232, 170}, {"palegreen", 152, 251, 152}, {"paleturquoise", 175, 238, 238},
    {"palevioletred", 219, 112, 147}, {"papayawhip", 255, 239, 213}, {"peachpuff", 255, 218, 185},
    {"peru", 205, 133, 63}, {"pink", 255, 192, 203}, {"plum", 221, 160, 221},
    {"powderblue", 176, 224, 230}, {"purple", 128, 0, 128}, {"red", 255, 0, 0},
    {"rosybrown", 188, 143, 143}, {"royalblue", 65, 105, 225}, {"saddlebrown", 139, 69, 19},
    {"salmon", 250, 128, 114}, {"sandybrown", 244, 164, 96}, {"seagreen", 46, 139, 87},
    {"seashell", 255, 245, 238}, {"sienna", 160, 82, 45}, {"silver", 192, 192, 192},
    {"skyblue", 135, 206, 235}, {"slateblue", 106, 90, 205}, {"slategray", 112, 128, 144},
    {"slategrey", 112, 128, 144}, {"snow", 255, 250, 250}, {"springgreen", 0, 255, 127},
    {"steelblue", 70, 130, 180}, {"tan", 210, 180, 140}, {"teal", 0, 128, 128},
    {"thistle", 216, 191, 216}, {"tomato", 255, 99, 71}, {"turquoise", 64, 224, 208},
    {"violet", 238, 130, 238}, {"wheat", 245, 222, 179}, {"white", 255, 255, 255},
    {"whitesmoke", 245, 245, 245}, {"yellow", 255, 255, 0}, {"yellowgreen", 154, 205, 50},
};
constexpr int kNamedColorCount = int(std::size(kNamedColors));
// Stops the build when a row is dropped or added by accident. It does not check the order of the
// rows, on which the binary search in DecodeColorName depends.
static_assert(kNamedColorCount == 147);

// A colour channel from an rgb() item: "P%" scaled to 0..255, or an integer clamped to 0..255.
bool parseRgbChannel(const QString &item, uint8_t &out)
{
    const qsizetype percent = item.indexOf(QLatin1Char('%'));
    if (percent >= 0) {
        // The first percent sign has to be the last character, so "50%" passes while "5%0" and
        // "50%%" are refused.
        if (percent != item.size() - 1)
            return false;
        double v;
        if (!ParseSVGFloat(item.left(percent), v))
            return false;
        // Clamping comes before scaling, so the rounded value fits a byte: 20% gives 20 * 255 /
        // 100 = 51, and 120% is cut to 100 and gives 255.
        out = uint8_t(roundToInt64(EnsureRangeSingle(v, 0, 100) * 255 / 100));
        return true;
    }
    const std::optional<int32_t> v = strToInt(item);
    if (!v)
        return false;
    // Without the clamp the cast would wrap: 300 would become 44 instead of 255.
    out = uint8_t(EnsureRangeInt(*v, 0, 255));
    return true;
}

bool parseAlpha(const QString &item, double &alpha)
{
    double v;
    if (!ParseSVGFloat(item, v))
        return false;
    // Out-of-range opacities are accepted and cut, so 1.5 counts as fully opaque; text that is not
    // a number makes the whole colour fail.
    alpha = EnsureRangeSingle(v, 0, 1);
    return true;
}

// "P%" clamped to 0..100.
bool parsePercentage(const QString &item, double &out)
{
    // The sign is required here, unlike in parseRgbChannel: the saturation and lightness of hsl()
    // are refused when written as bare numbers.
    if (!item.endsWith(QLatin1Char('%')))
        return false;
    double v;
    if (!ParseSVGFloat(item.left(item.size() - 1), v))
        return false;
    out = EnsureRangeSingle(v, 0, 100);
    return true;
}

// Takes the function name without its bracket and the trimmed arguments. Every argument is parsed
// into a local first, so one bad item rejects the colour before the paint is touched.
bool parseColorFunction(const QString &function, const QStringList &items, TSVGPaint &paint)
{
    // The last letter tells rgba and hsla from rgb and hsl, and with it whether a fourth item is
    // needed. Another function name ending in "a" would be taken for one with alpha.
    const bool withAlpha = function.endsWith(QLatin1Char('a'));
    const int needed = withAlpha ? 4 : 3;
    // Has to come before the at() calls below, which require a valid index.
    if (items.size() < needed)
        return false;
    double alpha = 1;
    if (withAlpha && !parseAlpha(items.at(3), alpha))
        return false;
    uint8_t r, g, b;
    if (function.startsWith(QLatin1String("rgb"))) {
        // Each item is judged by itself, so percentages and integers may be mixed in one rgb().
        if (!parseRgbChannel(items.at(0), r) || !parseRgbChannel(items.at(1), g) || !parseRgbChannel(items.at(2), b))
            return false;
    } else {
        double h, s, l;
        if (!ParseSVGFloat(items.at(0), h) || !parsePercentage(items.at(1), s) || !parsePercentage(items.at(2), l))
            return false;
        // Brings the hue into the range from 0 up to but not including 360. For -400, trunc(-400 /
        // 360) is -1, which leaves -40, and adding 360 gives 320; for 750 two turns are removed
        // and 30 remains.
        h -= 360 * std::trunc(h / 360);
        if (h < 0)
            h += 360;
        // HSLToRGB works on fractions, so degrees and percentages are scaled to 0..1 here.
        HSLToRGB(h / 360, s / 100, l / 100, r, g, b);
    }
    paint.SW = TSVGSpecificWord::qnv_RGBA;
    paint.R = r;
    paint.G = g;
    paint.B = b;
    paint.Alpha = alpha;
    return true;
}

bool parseHexColor(const QString &text, TSVGPaint &paint)
{
    // The lengths include the leading '#', so three or six digits are taken and any other number
    // of digits is refused.
    if (text.size() != 4 && text.size() != 7)
        return false;
    int d[6];
    const bool shortForm = text.size() == 4;
    for (int i = 0; i < 6; ++i) {
        // Fills six digits from either form. In the short form i / 2 reads each digit twice, so
        // "#f80" is handled like "#ff8800".
        d[i] = HexDigitValue(text.at(shortForm ? 1 + i / 2 : 1 + i));
        if (d[i] < 0)
            return false;
    }
    paint.SW = TSVGSpecificWord::qnv_RGBA;
    paint.R = uint8_t(d[0] * 16 + d[1]);
    paint.G = uint8_t(d[2] * 16 + d[3]);
    paint.B = uint8_t(d[4] * 16 + d[5]);
    paint.Alpha = 1;
    return true;
}

// Sets SW alone and leaves the colour components as they were. The comparison is exact, and
// "transparent" is folded into svg_none, so callers need no separate case for it.
bool parseKeyword(const QString &text, TSVGPaint &paint)
{
    using W = TSVGSpecificWord;
    static const struct {
        QLatin1String text;
        W word;
    } kKeywords[] = {{QLatin1String("none"), W::svg_none},
                     {QLatin1String("transparent"), W::svg_none},
                     {QLatin1String("currentcolor"), W::svg_currentcolor},
                     // The spelling SVG itself uses for the keyword.
                     {QLatin1String("currentColor"), W::svg_currentcolor},
                     {QLatin1String("inherit"), W::svg_inherit},
                     {QLatin1String("context-stroke"), W::svg_context_stroke},
                     {QLatin1String("context-fill"), W::svg_context_fill}};
    for (const auto &k : kKeywords) {
        if (text == k.text) {
            paint.SW = k.word;
            return true;
        }
    }
    return false;
}

// One channel of the HSL conversion, with p as its lowest and q as its highest value. Going round
// the hue circle, the channel rises for a sixth, stays at q up to one half, falls until two thirds
// and then rests at p.
double hueChannel(double p, double q, double t)
{
    // The callers shift a hue within 0..1 by at most a third, so one step of 1 is enough to bring
    // t back: -1/3 becomes 2/3.
    if (t < 0)
        t += 1;
    else if (t > 1)
        t -= 1;
    if (6 * t < 1)
        return p + (q - p) * 6 * t;
    if (2 * t < 1)
        return q;
    // The falling part: at t = 7/12 the factor (2/3 - 7/12) * 6 is one half, midway between p and
    // q.
    if (3 * t < 2)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

uint8_t channelByte(double v)
{
    // Rounds first and clamps after, so a value slightly outside 0..1 still ends as a valid byte.
    return uint8_t(EnsureRangeSingle(roundHalfEven(255 * v), 0, 255));
}

} // namespace

bool ParseSVGPaint(const QString &text, TSVGPaint &paint)
{
    if (text.isEmpty())
        return false;
    // Keywords go first because they are the cheapest exact match and none of them is in the
    // colour table.
    if (parseKeyword(text, paint))
        return true;
    // A leading '#' settles the form: a malformed hexadecimal colour fails here and is not tried
    // as anything else.
    if (text.startsWith(QLatin1Char('#')))
        return parseHexColor(text, paint);
    static const QLatin1String kFunctions[] = {QLatin1String("rgb("), QLatin1String("rgba("), QLatin1String("hsl("),
                                               QLatin1String("hsla("), QLatin1String("url(")};
    // Each prefix includes its bracket, so "rgb(" cannot match text that starts with "rgba(". The
    // match is case-sensitive, and text without the closing bracket falls through to the name
    // lookup.
    for (const QLatin1String &f : kFunctions) {
        if (!text.startsWith(f) || !text.endsWith(QLatin1Char(')')))
            continue;
        // Cuts out what stands between the brackets: "rgb(1, 2, 3)" has 12 characters, so 12 - 4 -
        // 1 = 7 are taken from position 4, giving "1, 2, 3".
        const QString inner = text.mid(f.size(), text.size() - f.size() - 1);
        QStringList items = inner.split(QLatin1Char(','));
        for (QString &item : items)
            item = item.trimmed();
        const QString function = QString(f).chopped(1);
        if (function != QLatin1String("url"))
            return parseColorFunction(function, items, paint);
        const QString target = Unquote(items.at(0));
        // A reference has to point to an element by "#id"; other targets are refused.
        if (!target.startsWith(QLatin1Char('#')))
            return false;
        paint.SW = TSVGSpecificWord::qnv_URI;
        // The id is stored without its '#', so url(#grad) yields "grad", the form in which element
        // ids are compared.
        paint.URI = target.mid(1);
        return true;
    }
    return TColorNameRGBList::DecodeColorName(text, paint);
}

void ParseSVGColor(const QString &text, TSVGSpecificWord keyword, TSVGColorSW &color)
{
    TSVGPaint paint;
    // The scratch paint keeps colour unchanged when the text is unreadable, is a url() reference
    // or is a keyword the caller did not ask for.
    if (!ParseSVGPaint(text, paint))
        return;
    if (paint.SW == TSVGSpecificWord::qnv_RGBA) {
        color.SW = paint.SW;
        color.R = paint.R;
        color.G = paint.G;
        color.B = paint.B;
        color.Alpha = paint.Alpha;
    } else if (paint.SW == keyword) {
        color.SW = keyword;
    }
}

void HSLToRGB(double hue, double saturation, double lightness, uint8_t &r, uint8_t &g, uint8_t &b)
{
    // q and p are the highest and lowest channel values. Full saturation at lightness 0.5 gives q
    // = 1 and p = 0, so hue 0 becomes 255, 0, 0. With saturation 0 both equal the lightness, and
    // the result is a grey whatever the hue.
    const double q = lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    r = channelByte(hueChannel(p, q, hue + 1.0 / 3));
    g = channelByte(hueChannel(p, q, hue));
    b = channelByte(hueChannel(p, q, hue - 1.0 / 3));
}

int TColorNameRGBList::Count()
{
    return kNamedColorCount;
}

QString TColorNameRGBList::Name(int index)
{
    // The index is not checked: it must lie from 0 to Count() - 1, here and in Color.
    return QLatin1String(kNamedColors[index].name);
}

TSVGColor TColorNameRGBList::Color(int index)
{
    const NamedColor &c = kNamedColors[index];
    return {c.r, c.g, c.b, 1};
}

bool TColorNameRGBList::DecodeColorName(const QString &name, TSVGPaint &paint)
{
    const NamedColor *end = kNamedColors + kNamedColorCount;
    // Halves the range at each step, which works only while the table is ascending under this same
    // case-insensitive comparison. A row out of order could make its own name or a neighbour's
    // unfindable.
    const NamedColor *it = std::lower_bound(kNamedColors, end, name, [](const NamedColor &c, const QString &n) {
        return QString::compare(QLatin1String(c.name), n, Qt::CaseInsensitive) < 0;
    });
    // The search stops at the first name not less than the one sought, which need not be equal:
    // "blu" stops at "blue" and has to be refused.
    if (it == end || QString::compare(QLatin1String(it->name), name, Qt::CaseInsensitive) != 0)
        return false;
    paint.SW = TSVGSpecificWord::qnv_RGBA;
    paint.R = it->r;
    paint.G = it->g;
    paint.B = it->b;
    paint.Alpha = 1;
    return true;
}

} // namespace tarmin::report
