/*
 * Parses SVG and CSS attribute text into lengths, numbers, points, references and font settings,
 * and works out how a view box fits its viewport. Most parsers write into a value the caller
 * already holds and leave it alone when the text is empty or not understood, so defaults survive
 * bad input. Font families are resolved against a catalog, with generic families as the fallback.
 * The view box functions come as a pair: the scale is computed first and then passed in for the
 * offset.
 */
#include "report/pictures/svg/svgparse.h"

#include "common/applicationondemand.h"
#include "common/strtoint.h"
#include "report/pictures/svg/cssstyle.h"
#include "report/pictures/svg/svghelpers.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <array>
#include <cmath>
#include <numbers>

namespace tarmin::report {

namespace {

using W = TSVGSpecificWord;

// In the order of TSVGUnit; detection walks it in this order.
constexpr std::array<TSVGUnits, kSVGUnitCount> kUnits = {{
    {"", 1},
    {"px", 1},
    {"pt", 4.0 / 3},
    {"pc", 16},
    {"in", 96},
    {"mm", 96 / 25.4},
    {"cm", 96 / 2.54},
    {"em", 1},
    {"ex", 0.5},
    {"%", 1},
    {"deg", 1},
    {"grad", 0.9},
    {"rad", 180 / std::numbers::pi},
    {"turn", 360},
}};

// Items of a number list: commas and blanks separate, and so do signs that start a number.
QStringList numberItems(const QString &text, bool spaceSigns)
{
    // With spaceSigns, "10-5" is read as two items, 10 and -5. Without it a sign does not
    // separate, which matters for the view box below.
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char(' '));
    if (spaceSigns)
        t = SpaceNumberSigns(t);
    return SplitTrimmedList(t, QLatin1Char(' '));
}

const QString kInherit = QStringLiteral("inherit");

struct GenericFamily {
    const char *name;
    QStringList fonts;
};

// Each generic family's fonts in order of preference; the Liberation and DejaVu faces at the
// end are those this system installs, so that a generic family always finds a face.
const std::vector<GenericFamily> &genericFamilies()
{
    // Built on the first call and shared afterwards. The order of the families counts as well:
    // "Liberation Sans" is listed under three of them, and FamilyOfKnownFont answers with the
    // first, sans-serif.
    static const std::vector<GenericFamily> families = {
        {"serif",
         {"Times New Roman", "Times", "Georgia", "Palatino", "Lucida Bright", "Liberation Serif", "DejaVu Serif"}},
        {"sans-serif", {"Arial", "Helvetica", "Verdana", "Tahoma", "Liberation Sans", "DejaVu Sans"}},
        {"cursive",
         {"Comic Sans MS", "Comic Sans", "Bradley Hand", "Brush Script MT", "Brush Script Std", "Liberation Sans",
          "DejaVu Sans"}},
        {"fantasy",
         {"Copperplate", "Luminari", "Papyrus", "Marker Felt", "Trattatello", "Liberation Sans", "DejaVu Sans"}},
        {"monospace",
         {"Courier New", "Courier", "Lucida Sans Typewriter", "Lucida Console", "Consolas", "Monaco",
          "Liberation Mono", "DejaVu Sans Mono"}},
    };
    return families;
}

// Reads the family list on the first query and keeps it, so fonts installed later are not noticed.
// If there is still no application at that point, the list stays empty and every family counts as
// not installed.
class QtFontCatalog final : public TFontCatalog {
public:
    bool IsFontInstalled(const QString &family) const override
    {
        if (!loaded_) {
            // The families are the window system's: a program that would make its application
            // later makes it now rather than find no font installed.
            ensureApplication();
            if (QGuiApplication::instance())
                families_ = QFontDatabase::families();
            loaded_ = true;
        }
        return IsInTextList(family, families_);
    }

private:
    mutable bool loaded_ = false;
    mutable QStringList families_;
};

} // namespace

// Indexes the table with the enum value, so a unit added to TSVGUnit needs its row at the same
// place in kUnits.
const TSVGUnits &SVGUnitData(TSVGUnit unit)
{
    return kUnits[size_t(unit)];
}

// Starts at 1 because the empty name of suNone would match any text. The name has to end the text
// and must not occur earlier in it. "100grad" ends with both "grad" and "rad", and the right one
// is found because "grad" stands before "rad" in the table.
TSVGUnit FindSVGUnit(const QString &text)
{
    for (int u = 1; u < kSVGUnitCount; ++u) {
        const QLatin1String name(kUnits[size_t(u)].Name);
        if (text.endsWith(name) && text.indexOf(name) == text.size() - name.size())
            return TSVGUnit(u);
    }
    return TSVGUnit::suNone;
}

// In general mode the value is converted by the unit's factor and the unit is kept next to it:
// "3pt" gives 4 with the point unit, so the factor must not be applied a second time. "2em" stays
// 2, since its size depends on the font. A value that is not finite becomes 0.
void ParseSVGLength(const QString &text, TSVGLength &length, TSVGLengthMode mode)
{
    if (text.isEmpty())
        return;
    const TSVGUnit unit = FindSVGUnit(text);
    const TSVGUnits &data = SVGUnitData(unit);
    const qsizetype nameLength = qsizetype(std::strlen(data.Name));
    double value = (nameLength ? SVGFloat(text.left(text.size() - nameLength)) : SVGFloat(text)) * data.Factor;
    if (mode == TSVGLengthMode::lmGeneral) {
        length = {std::isfinite(value) ? value : 0, unit};
        return;
    }
    // In the other mode the result is a percentage: a bare "0.25" becomes 25 percent, "25%" stays
    // as it is, and any other unit leaves the length untouched.
    if (unit == TSVGUnit::suNone)
        value *= 100;
    else if (unit != TSVGUnit::suPercent)
        return;
    length = {std::isfinite(value) ? value : 0, TSVGUnit::suPercent};
}

void ParseSVGLengthList(const QString &text, std::vector<TSVGLength> &lengths)
{
    if (text.isEmpty())
        return;
    const QStringList items = numberItems(text, true);
    // Every entry is reset to a default length before parsing, so nothing of the old list remains.
    lengths.assign(size_t(items.size()), TSVGLength());
    for (qsizetype i = 0; i < items.size(); ++i)
        ParseSVGLength(items.at(i), lengths[size_t(i)]);
}

// The keywords set just the word and leave the old lengths in Arr, so SW has to be checked before
// Arr is used. Empty text also clears the keyword but keeps the lengths.
void ParseLengthListOrNone(const QString &text, TSVGLengthArraySW &value)
{
    if (text == QLatin1String("none")) {
        value.SW = W::svg_none;
    } else if (text == kInherit) {
        value.SW = W::svg_inherit;
    } else {
        value.SW = W::qnv_noMater;
        ParseSVGLengthList(text, value.Arr);
    }
}

// A match with the keyword changes SW alone; the number and its unit keep their earlier values.
// Any other text clears the keyword.
void ParseLengthOrKeyword(const QString &text, TSVGSpecificWord keyword, TSVGLengthSW &value)
{
    if (text.isEmpty())
        return;
    if (text == SVGSpecificWordText(keyword)) {
        value.SW = keyword;
        return;
    }
    TSVGLength length{value.Value, value.SVGUnit};
    ParseSVGLength(text, length);
    value = {W::qnv_noMater, length.Value, length.SVGUnit};
}

// On "inherit" the number keeps its old value, so a reader has to look at SW first.
void ParseNumberOrInherit(const QString &text, TNumberSW &value)
{
    if (text.isEmpty())
        return;
    if (text == kInherit) {
        value.SW = W::svg_inherit;
        return;
    }
    value = {W::qnv_noMater, SVGFloat(text)};
}

bool ParseSVGNumber(const QString &text, double &value)
{
    return ParseSVGFloat(text, value);
}

// Accepts a share or a percentage and limits the result to 0 to 1: "40%" gives 0.4 and "1.7" gives
// 1.
void ParseOpacity(const QString &text, double &value)
{
    if (text.isEmpty())
        return;
    const double v = text.endsWith(QLatin1Char('%')) ? SVGFloat(text.chopped(1)) / 100 : SVGFloat(text);
    value = EnsureRangeSingle(v, 0, 1);
}

// "0,0 10,5" gives two points. An odd count of numbers leaves the old points in place rather than
// dropping the last number.
void ParseSVGPoints(const QString &text, std::vector<TSinglePoint> &points)
{
    const QStringList items = numberItems(text, true);
    if (items.size() % 2 != 0)
        return;
    points.clear();
    for (qsizetype i = 0; i + 1 < items.size(); i += 2)
        points.push_back(PointFromTexts(items.at(i), items.at(i + 1)));
}

// Unlike the other parsers, this one resets its result first, so text without exactly four items
// ends with default bounds and not with the earlier ones.
void ParseViewBox(const QString &text, TSingleBounds &bounds)
{
    bounds = TSingleBounds();
    const QStringList items = numberItems(text, false);
    if (items.size() == 4)
        bounds = MakeBounds(SVGFloat(items.at(0)), SVGFloat(items.at(1)), SVGFloat(items.at(2)), SVGFloat(items.at(3)));
}

// Takes the id out of "url(#a)", giving "a". Text of any other form, including a plain "#a",
// leaves id unchanged.
void ParseURLReference(const QString &text, QString &id)
{
    static const QLatin1String kStart("url(#");
    if (text.startsWith(kStart) && text.endsWith(QLatin1Char(')')) && text.size() > kStart.size())
        id = Unquote(text.mid(kStart.size(), text.size() - kStart.size() - 1));
}

void ParseStringOrInherit(const QString &text, TSVGStringSW &value)
{
    if (text.isEmpty())
        return;
    if (text == kInherit)
        value.SW = W::svg_inherit;
    else
        SetStringSW(text, value);
}

void SetStringSW(const QString &text, TSVGStringSW &value)
{
    value.SW = W::qnv_noMater;
    value.S = text;
}

TSVGLength MakeSVGLength(TSVGUnit unit, double value)
{
    return {value, unit};
}

TSVGLength LengthSWToLength(const TSVGLengthSW &value)
{
    return {value.Value, value.SVGUnit};
}

// The default replaces "auto" alone; with any other keyword the stored number and unit are
// returned.
TSVGLength LengthSWOrDefault(const TSVGLengthSW &value, const TSVGLength &defaultLength)
{
    return value.SW == W::svg_auto ? defaultLength : LengthSWToLength(value);
}

// "bolder" and "lighter" are stored as words, because their number depends on the inherited
// weight; RelativeFontWeight works it out. Text that is neither a known word nor an integer
// changes nothing.
void ParseFontWeight(const QString &text, TNumberSW &weight)
{
    if (text.isEmpty())
        return;
    if (text == QLatin1String("bolder")) {
        weight.SW = W::svg_bolder;
    } else if (text == QLatin1String("lighter")) {
        weight.SW = W::svg_lighter;
    } else if (text == QLatin1String("normal")) {
        weight = {W::qnv_noMater, 400};
    } else if (text == QLatin1String("bold")) {
        weight = {W::qnv_noMater, 700};
    } else if (const std::optional<int32_t> v = strToInt(text)) {
        weight = {W::qnv_noMater, double(*v)};
    }
}

// Moves in steps between 400 and 700 and never past the inherited weight in the wrong direction.
// Bolder turns 300 into 400, 400 into 700 and keeps 800; lighter turns 900 into 700, 700 into 400
// and keeps 300.
double RelativeFontWeight(TSVGSpecificWord keyword, double inherited)
{
    if (keyword == W::svg_bolder)
        return inherited < 400 ? 400 : inherited < 700 ? 700 : inherited;
    if (keyword == W::svg_lighter)
        return inherited > 700 ? 700 : inherited > 400 ? 400 : inherited;
    return inherited;
}

// The set is emptied before the words are read, so "none" or an unknown word alone ends with no
// decoration, and several words add up.
void ParseTextDecoration(const QString &text, TSVGWordSet &words)
{
    if (text.isEmpty())
        return;
    words = TSVGWordSet();
    for (const QString &w : SplitTrimmedList(text, QLatin1Char(' '))) {
        if (w == QLatin1String("underline"))
            words.Include(W::svg_underline);
        else if (w == QLatin1String("overline"))
            words.Include(W::svg_overline);
        else if (w == QLatin1String("line-through"))
            words.Include(W::svg_line_through);
    }
}

// One catalog serves the whole program, so the installed families are listed once.
const TFontCatalog &SystemFontCatalog()
{
    static const QtFontCatalog catalog;
    return catalog;
}

bool IsInTextList(const QString &text, const QStringList &list)
{
    return list.contains(text, Qt::CaseInsensitive);
}

QString StripQuotes(const QString &text)
{
    return Unquote(text);
}

// Blanks are trimmed before the quotes are stripped, since the quotes have to be at the ends of
// the name. Empty names are kept in the list; ResolveFontFamily passes over them.
QStringList SplitFontFamilies(const QString &text)
{
    QStringList names = text.split(QLatin1Char(','));
    for (QString &n : names)
        n = StripQuotes(TrimBlanks(n));
    return names;
}

bool IsGenericFontFamily(const QString &name)
{
    for (const GenericFamily &g : genericFamilies()) {
        if (name.compare(QLatin1String(g.name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList GenericFamilyFonts(const QString &generic)
{
    for (const GenericFamily &g : genericFamilies()) {
        if (generic.compare(QLatin1String(g.name), Qt::CaseInsensitive) == 0)
            return g.fonts;
    }
    return {};
}

// The order of the list is the order of preference. An empty result means that none is installed,
// and it also comes back through GenericFamilyFont for a name that is not generic.
QString FirstInstalledFont(const QStringList &fonts, const TFontCatalog &catalog)
{
    for (const QString &f : fonts) {
        if (catalog.IsFontInstalled(f))
            return f;
    }
    return QString();
}

QString GenericFamilyFont(const QString &generic, const TFontCatalog &catalog)
{
    return FirstInstalledFont(GenericFamilyFonts(generic), catalog);
}

QString FamilyOfKnownFont(const QString &font)
{
    for (const GenericFamily &g : genericFamilies()) {
        if (IsInTextList(font, g.fonts))
            return QLatin1String(g.name);
    }
    return QString();
}

// The first pass takes the first name that is installed, or the font of the first generic family
// it meets. A generic name ends this pass even when it yields nothing, so names after it are not
// tried directly.
QString ResolveFontFamily(const QString &text, const TFontCatalog &catalog)
{
    const QStringList names = SplitFontFamilies(text);
    for (const QString &name : names) {
        if (IsGenericFontFamily(name)) {
            const QString font = GenericFamilyFont(name, catalog);
            if (!font.isEmpty())
                return font;
            break;
        }
        if (!name.isEmpty() && catalog.IsFontInstalled(name))
            return name;
    }
    // The second pass looks for a relative of a missing font: "Consolas" belongs to monospace and
    // may be replaced by "Liberation Mono". The first name found in the table decides, whether or
    // not its family has an installed font. The final "Arial" is returned without asking the
    // catalog.
    for (const QString &name : names) {
        if (IsGenericFontFamily(name))
            continue;
        const QString family = FamilyOfKnownFont(name);
        if (!family.isEmpty()) {
            const QString font = GenericFamilyFont(family, catalog);
            if (!font.isEmpty())
                return font;
            break;
        }
    }
    return QStringLiteral("Arial");
}

QString ResolveFontFamily(const QString &text)
{
    return ResolveFontFamily(text, SystemFontCatalog());
}

// Splits at blanks and before a slash, so "12px/1.5 Arial" gives "12px", "/1.5" and "Arial". Fewer
// than two tokens give an empty list, which means a lone word sets nothing.
QStringList SplitFontShorthand(const QString &text)
{
    const QString s = text + QLatin1Char(' ');
    QStringList tokens;
    qsizetype i = 0;
    for (;;) {
        while (i < s.size() && s.at(i).unicode() <= ' ')
            ++i;
        if (i >= s.size())
            break;
        const QChar c = s.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // From a quote that starts a token, the rest of the text becomes one token with its
            // quotes removed, so that a family name with blanks, and the names after it, stay
            // together.
            QString rest = s.mid(i);
            rest.remove(QLatin1Char('"'));
            rest.remove(QLatin1Char('\''));
            tokens << TrimBlanks(rest);
            break;
        }
        const qsizetype start = i;
        if (c == QLatin1Char('/'))
            ++i;
        while (i < s.size() && s.at(i).unicode() > ' ' && s.at(i) != QLatin1Char('/'))
            ++i;
        tokens << s.mid(start, i - start);
    }
    return tokens.size() < 2 ? QStringList() : tokens;
}

// Writes the parts as separate properties: "bold 12px/1.5 Arial" sets weight bold, size 12px and
// family Arial, and the line height is dropped. "normal" is taken as the style; the weight then
// gets its own "normal" below if no other word set it.
void ExpandFontShorthand(TqnvCSSStyle &style, const QString &text)
{
    bool hasStyle = false;
    bool hasWeight = false;
    bool hasSize = false;
    QString family;
    for (const QString &token : SplitFontShorthand(text)) {
        if (token == QLatin1String("italic") || token == QLatin1String("oblique") || token == QLatin1String("normal")) {
            style.SetStyle(QStringLiteral("font-style"), token);
            hasStyle = true;
        } else if (token == QLatin1String("bold") || token == QLatin1String("bolder") || token == QLatin1String("lighter")) {
            style.SetStyle(QStringLiteral("font-weight"), token);
            hasWeight = true;
        } else if (token.front().isDigit()) {
            style.SetStyle(QStringLiteral("font-size"), token);
            hasSize = true;
        } else if (!token.startsWith(QLatin1Char('/'))) {
            // An unquoted name such as Times New Roman arrives as three tokens and is joined again
            // with single blanks.
            if (!family.isEmpty())
                family += QLatin1Char(' ');
            family += token;
        }
    }
    // The shorthand resets what it does not mention, so a style or weight set earlier goes back to
    // normal. A missing size is not reset.
    if (hasStyle || hasWeight || hasSize) {
        if (!hasStyle)
            style.SetStyle(QStringLiteral("font-style"), QStringLiteral("normal"));
        if (!hasWeight)
            style.SetStyle(QStringLiteral("font-weight"), QStringLiteral("normal"));
    }
    if (!family.isEmpty())
        style.SetStyle(QStringLiteral("font-family"), family);
}

// Other words than css_font are ignored. The font entry itself stays in the style next to the
// properties expanded from it.
void ClarifyShorthand(TqnvCSSStyle &style, TSVGSpecificWord word)
{
    const QString font = SVGSpecificWordText(W::css_font);
    if (word == W::css_font && style.IsHasKey(font))
        ExpandFontShorthand(style, style.GetStyle(font));
}

void ParseAlign(const QString &text, TSVGSpecificWord &align)
{
    TSVGSpecificWord word;
    if (!FindSVGSpecificWord(text, word))
        return;
    // The range test needs the nine alignment words to stand together in TSVGSpecificWord, from
    // xMinYMin to xMaxYMax. Known words outside it are ignored like unknown ones.
    if (word == W::svg_none || (word >= W::svg_xMinYMin && word <= W::svg_xMaxYMax))
        align = word;
}

void ParseMeetOrSlice(const QString &text, TSVGSpecificWord &meetOrSlice)
{
    if (text == QLatin1String("meet"))
        meetOrSlice = W::svg_meet;
    else if (text == QLatin1String("slice"))
        meetOrSlice = W::svg_slice;
}

// A single word is read as the alignment and leaves MeetOrSlice as it was. With two words each
// part is parsed separately, so a bad one does not spoil the other.
void ParsePreserveAspectRatio(const QString &text, TSVGPreserveAspectRatio &value)
{
    const QString t = TrimBlanks(text);
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        ParseAlign(t, value.Align);
        return;
    }
    ParseAlign(t.left(blank), value.Align);
    ParseMeetOrSlice(TrimBlanks(t.mid(blank + 1)), value.MeetOrSlice);
}

namespace {

// Shared by the scale and the offset, so that a missing size gives scale 1 together with offset 0.
bool allSizesNonZero(const TSingleBounds &viewBox, double viewportWidth, double viewportHeight)
{
    return viewBox.Width != 0 && viewBox.Height != 0 && viewportWidth != 0 && viewportHeight != 0;
}

// 0 for Min, 1 for Mid, 2 for Max along x (or y); -1 for none.
int alignStep(TSVGSpecificWord align, bool vertical)
{
    if (align < W::svg_xMinYMin || align > W::svg_xMaxYMax)
        return -1;
    // The words are ordered by x first and then by y, three of each: index 5 gives 5 / 3 = 1, the
    // middle along x, and 5 % 3 = 2, the far end along y. Reordering the enum would break this.
    const int index = int(align) - int(W::svg_xMinYMin);
    return vertical ? index % 3 : index / 3;
}

} // namespace

TSinglePoint AspectRatioScale(const TSingleBounds &viewBox, const TSVGPreserveAspectRatio &value,
                              double viewportWidth, double viewportHeight)
{
    if (!allSizesNonZero(viewBox, viewportWidth, viewportHeight))
        return {1, 1};
    const double sx = viewportWidth / viewBox.Width;
    const double sy = viewportHeight / viewBox.Height;
    // A view box too small to divide by counts as one without a size.
    if (!std::isfinite(sx) || !std::isfinite(sy))
        return {1, 1};
    if (value.Align == W::svg_none)
        return {sx, sy};
    // For a view box of 100 by 50 in a viewport of 200 by 200 the ratios are 2 and 4. Meet takes
    // 2, so all of the box is visible; slice takes 4, so the viewport is covered.
    const double s = value.MeetOrSlice == W::svg_meet ? std::min(sx, sy) : std::max(sx, sy);
    return {s, s};
}

TSinglePoint AspectRatioOffset(const TSinglePoint &scale, const TSingleBounds &viewBox,
                               const TSVGPreserveAspectRatio &value, double viewportWidth, double viewportHeight)
{
    if (!allSizesNonZero(viewBox, viewportWidth, viewportHeight))
        return {0, 0};
    // The offset is the scaled corner of the view box less the share of spare room in front of it,
    // so it is a value to subtract. In the 100 by 50 example with meet and xMidYMid, spareY is 200
    // - 100 = 100 and offset.Y is -50. With slice the spare room is negative: spareX is -200 and
    // offset.X becomes 100, half of the overhang.
    TSinglePoint offset{viewBox.X * scale.X, viewBox.Y * scale.Y};
    const double spareX = viewportWidth - viewBox.Width * scale.X;
    const double spareY = viewportHeight - viewBox.Height * scale.Y;
    if (!std::isfinite(offset.X) || !std::isfinite(offset.Y) || !std::isfinite(spareX) || !std::isfinite(spareY))
        return {0, 0};
    const int stepX = alignStep(value.Align, false);
    const int stepY = alignStep(value.Align, true);
    // Step 0 (Min) and -1 (none) both keep the corner of the view box at the corner of the
    // viewport.
    if (stepX > 0)
        offset.X -= stepX == 1 ? spareX / 2 : spareX;
    if (stepY > 0)
        offset.Y -= stepY == 1 ? spareY / 2 : spareY;
    return offset;
}

} // namespace tarmin::report
