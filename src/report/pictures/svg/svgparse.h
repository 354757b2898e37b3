#pragma once
#include "report/pictures/svg/svgcomponents.h"
#include "report/pictures/svg/svghelpers.h"

#include <QString>
#include <QStringList>

#include <vector>

// Numbers, lengths with units, lists, points, view boxes, aspect ratios, font weights and
// families from attribute and style texts. No parser raises, and none gives an infinite or
// undefined number: unreadable numbers read as 0, other unreadable texts leave the target as
// it was.
namespace tarmin::report {

class TqnvCSSStyle;

enum class TSVGUnit : uint8_t { suNone, suPX, suPT, suPC, suIN, suMM, suCM, suEM, suEX, suPercent, suDeg, suGrad, suRad, suTurn };
constexpr int kSVGUnitCount = int(TSVGUnit::suTurn) + 1;

struct TSVGUnits {
    const char *Name;
    double Factor;
};
const TSVGUnits &SVGUnitData(TSVGUnit unit);

// Lengths in pixels at 96 per inch, angles in degrees; em, ex and percentages keep their unit
// for the model to resolve (ex already halved into em).
struct TSVGLength {
    double Value = 0;
    TSVGUnit SVGUnit = TSVGUnit::suNone;
};

struct TSVGLengthSW {
    TSVGSpecificWord SW = TSVGSpecificWord::qnv_noMater;
    double Value = 0;
    TSVGUnit SVGUnit = TSVGUnit::suNone;
};

struct TNumberSW {
    TSVGSpecificWord SW = TSVGSpecificWord::qnv_noMater;
    double Value = 0;
};

struct TSVGStringSW {
    TSVGSpecificWord SW = TSVGSpecificWord::qnv_noMater;
    QString S;
};

struct TSVGLengthArraySW {
    std::vector<TSVGLength> Arr;
    TSVGSpecificWord SW = TSVGSpecificWord::qnv_noMater;
};

struct TSVGPreserveAspectRatio {
    TSVGSpecificWord Align = TSVGSpecificWord::svg_xMidYMid;
    TSVGSpecificWord MeetOrSlice = TSVGSpecificWord::svg_meet;
};

// In the percentage mode a plain number becomes a percentage (x100) and other units are refused.
enum class TSVGLengthMode : uint8_t { lmGeneral, lmPercentage };

// The first unit in table order whose first occurrence ends the text ("grad" before "rad").
TSVGUnit FindSVGUnit(const QString &text);
void ParseSVGLength(const QString &text, TSVGLength &length, TSVGLengthMode mode = TSVGLengthMode::lmGeneral);
void ParseSVGLengthList(const QString &text, std::vector<TSVGLength> &lengths);
void ParseLengthListOrNone(const QString &text, TSVGLengthArraySW &value);
void ParseLengthOrKeyword(const QString &text, TSVGSpecificWord keyword, TSVGLengthSW &value);
void ParseNumberOrInherit(const QString &text, TNumberSW &value);
bool ParseSVGNumber(const QString &text, double &value);
// "50%" or 0.5, clamped to [0, 1].
void ParseOpacity(const QString &text, double &value);
// An odd number of coordinates leaves the points as they were.
void ParseSVGPoints(const QString &text, std::vector<TSinglePoint> &points);
// Exactly four numbers, else zero bounds.
void ParseViewBox(const QString &text, TSingleBounds &bounds);
// "url(#id)" with the id quoted or not.
void ParseURLReference(const QString &text, QString &id);
void ParseStringOrInherit(const QString &text, TSVGStringSW &value);
void SetStringSW(const QString &text, TSVGStringSW &value);
TSVGLength MakeSVGLength(TSVGUnit unit, double value);
TSVGLength LengthSWToLength(const TSVGLengthSW &value);
TSVGLength LengthSWOrDefault(const TSVGLengthSW &value, const TSVGLength &defaultLength);

// normal 400, bold 700, a number as written; bolder and lighter are kept as keywords for
// RelativeFontWeight.
void ParseFontWeight(const QString &text, TNumberSW &weight);
double RelativeFontWeight(TSVGSpecificWord keyword, double inherited);
void ParseTextDecoration(const QString &text, TSVGWordSet &words);

// The installed fonts, injectable so that tests and headless tools decide what exists.
class TFontCatalog {
public:
    virtual ~TFontCatalog() = default;
    virtual bool IsFontInstalled(const QString &family) const = 0;
};
// The process's font database (needs the GUI application).
const TFontCatalog &SystemFontCatalog();

bool IsInTextList(const QString &text, const QStringList &list);
QString StripQuotes(const QString &text);
QStringList SplitFontFamilies(const QString &text);
bool IsGenericFontFamily(const QString &name);
// The fallback fonts of a generic family ("serif", "sans-serif", ...); empty for other names.
QStringList GenericFamilyFonts(const QString &generic);
QString FirstInstalledFont(const QStringList &fonts, const TFontCatalog &catalog);
QString GenericFamilyFont(const QString &generic, const TFontCatalog &catalog);
// The generic family whose fallback list names the font; empty when none does.
QString FamilyOfKnownFont(const QString &font);
QString ResolveFontFamily(const QString &text, const TFontCatalog &catalog);
QString ResolveFontFamily(const QString &text);

QStringList SplitFontShorthand(const QString &text);
void ExpandFontShorthand(TqnvCSSStyle &style, const QString &text);
void ClarifyShorthand(TqnvCSSStyle &style, TSVGSpecificWord word);

void ParseAlign(const QString &text, TSVGSpecificWord &align);
void ParseMeetOrSlice(const QString &text, TSVGSpecificWord &meetOrSlice);
void ParsePreserveAspectRatio(const QString &text, TSVGPreserveAspectRatio &value);
TSinglePoint AspectRatioScale(const TSingleBounds &viewBox, const TSVGPreserveAspectRatio &value,
                              double viewportWidth, double viewportHeight);
// The caller translates by minus the offset.
TSinglePoint AspectRatioOffset(const TSinglePoint &scale, const TSingleBounds &viewBox,
                               const TSVGPreserveAspectRatio &value, double viewportWidth, double viewportHeight);

} // namespace tarmin::report
