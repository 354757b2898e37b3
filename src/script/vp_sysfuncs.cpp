// The built-in functions of every script (registered by TvpSysFunctions).
#include "common/datetime.h"
#include "common/floatformat.h"
#include "common/formatsettings.h"
#include "common/messages.h"
#include "common/strtoint.h"
#include "common/textformat.h"
#include "script/vp_errors.h"
#include "script/vp_binding.h"
#include "script/vp_host.h"
#include "script/vp_isysrtti.h"
#include "script/vp_limits.h"
#include "script/vp_tools.h"

#include <QDateTime>
#include <cmath>
#include <random>

namespace tarmin::script {

namespace {

// Only builds the exception; each caller throws the result. The class name EConvertError travels
// with it, so a handler can test className(), as format below does for another class.
Exception convertError(const QString &message) { return Exception(message, QStringLiteral("EConvertError")); }

// Every math argument is first multiplied by 1.0 as a script value, so numeric texts work.
double num(const TvpCall &c, int i) { return vpBinary(TvpBinOp::Mul, c.arg(i), TvpValue(1.0)).toDouble(); }

// The low 32 bits of an integral float, taken as signed.
TvpValue low32(double v)
{
    // The cast to int64_t is defined only for values in its range, so NaN, infinities and anything
    // from 9.2e18 up, just under 2 to the power 63, are refused first.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
        throw invalidOpError();
    // Going through uint64_t and uint32_t drops the high bits, and int32_t brings the sign back:
    // 4294967297.0 gives 1 and 3000000000.0 gives -1294967296. No range error is raised for such
    // values.
    return TvpValue(int(int32_t(uint32_t(uint64_t(int64_t(v))))));
}

// The local clock as a date number: whole days before the point, the time of day as the fraction.
// Date and Time below split it with floor.
double now()
{
    // The clock is read once, so that the date and the time belong to the same instant even around
    // midnight.
    const QDateTime t = QDateTime::currentDateTime();
    const QDate d = t.date();
    const QTime tm = t.time();
    return encodeDateTime(d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second(), tm.msec());
}

// One generator for the whole process, shared by every script. Randomize reseeds this same object,
// which is why a reference is returned.
std::mt19937 &generator()
{
    // The fixed seed makes Random give the same sequence in each run until a script calls
    // Randomize.
    static std::mt19937 g(5489u);
    return g;
}

// Everything is lowered first, then the first character and each one after a space is raised:
// "hELLO wORLD-wide" gives "Hello World-wide". Only a space starts a new word; a hyphen or a tab
// does not.
QString nameCase(const QString &text)
{
    const QString lower = text.toLower();
    QString out = lower;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == 0 || text.at(i - 1) == QLatin1Char(' ')) {
            // The character is raised as a string because its capital form can be longer than one
            // character; only the first is kept, so a leading "ß", whose capital form is "SS",
            // becomes "S".
            const QString up = QString(lower.at(i)).toUpper();
            out[i] = up.isEmpty() ? lower.at(i) : up.at(0);
        }
    }
    return out;
}

// Searches backwards for the last separator and keeps it in the result: "C:\dir\a.txt" gives
// "C:\dir\" and "C:a.txt" gives "C:". Both slash directions count, and a name without a separator
// gives an empty text.
QString extractFilePath(const QString &name)
{
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':'))
            return name.left(i + 1);
    }
    return QString();
}

// The widget toolkit's edit mask: "mask;save literals;blank".
QString formatMaskText(const QString &editMask, const QString &value)
{
    QString mask = editMask;
    bool saveLiterals = true;
    QChar blank = QLatin1Char('_');
    const QStringList fields = editMask.split(QLatin1Char(';'));
    // A mask that ends in an escaped semicolon has no settings after it, so the whole text then
    // stays the mask.
    if (fields.size() >= 2 && !editMask.endsWith(QLatin1String("\\;"))) {
        const int last = int(fields.size()) - 1;
        if (fields.size() >= 3) {
            // With three or more fields the last two are the settings and the rest is joined
            // again, so a semicolon inside the mask survives: "00;00;1;_" has the mask "00;00",
            // saves literals and uses "_" as blank.
            mask = QStringList(fields.mid(0, last - 1)).join(QLatin1Char(';'));
            // Only "0" turns the saving of literals off; an empty or other field leaves it on.
            saveLiterals = fields.at(last - 1).trimmed() != QLatin1String("0");
            if (!fields.at(last).isEmpty())
                blank = fields.at(last).at(0);
        } else {
            mask = fields.at(0);
            saveLiterals = fields.at(1).trimmed() != QLatin1String("0");
        }
    }
    QString out;
    int caseMode = 0; // 1 upper, -1 lower
    // Position in the value, which moves separately from the position in the mask: case marks take
    // no character of the value, placeholders take one, and literals take one only when the value
    // holds literals.
    qsizetype v = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('>')) {
            if (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('<')) {
                caseMode = 0;
                ++i;
            } else {
                caseMode = 1;
            }
            continue;
        }
        if (c == QLatin1Char('<')) {
            caseMode = -1;
            continue;
        }
        if (c == QLatin1Char('!'))
            continue;
        // All of these act alike: each takes the next character of the value, whose kind is not
        // compared with the placeholder.
        const bool placeholder = QStringLiteral("LlAaCc09#").contains(c);
        if (!placeholder) {
            QChar lit = c;
            // A backslash makes the next mask character a literal, so "\L" prints "L" and is not a
            // placeholder. A backslash at the very end prints itself.
            if (c == QLatin1Char('\\') && i + 1 < mask.size())
                lit = mask.at(++i);
            else if (c == QLatin1Char(':'))
                lit = formatSettings().timeSeparator;
            else if (c == QLatin1Char('/'))
                lit = formatSettings().dateSeparator;
            out += lit;
            // When literals are saved the value already contains them, so one character is skipped
            // for each literal. The mask "00/00" with "12/34" and the mask "00/00;0;_" with "1234"
            // therefore give the same text. The skipped character is not compared with the
            // literal.
            if (saveLiterals && v < value.size())
                ++v;
            continue;
        }
        // Once the value runs out, the remaining placeholders show the blank: "12" under "00/00"
        // gives "12", the date separator and "__". Characters left over after the mask ends are
        // dropped.
        QChar ch = v < value.size() ? value.at(v++) : blank;
        if (caseMode > 0)
            ch = ch.toUpper();
        else if (caseMode < 0)
            ch = ch.toLower();
        out += ch;
    }
    return out;
}

// Narrows the script's argument kinds to those formatText knows. Currency goes as a float, all
// character and string kinds as a string, and any kind not listed as a pointer carrying the
// integer field.
FormatArg toFormatArg(const TvpOpenArg &a)
{
    FormatArg f;
    switch (a.kind) {
    case TvpOpenArg::Integer: f.kind = FormatArg::Int; f.i = a.i; break;
    case TvpOpenArg::Int64: f.kind = FormatArg::Int64; f.i = a.i; break;
    case TvpOpenArg::Extended:
    case TvpOpenArg::Currency: f.kind = FormatArg::Float; f.d = a.d; break;
    case TvpOpenArg::Char:
    case TvpOpenArg::WideChar:
    case TvpOpenArg::ShortString:
    case TvpOpenArg::AnsiString:
    case TvpOpenArg::WideString:
    case TvpOpenArg::UnicodeString: f.kind = FormatArg::String; f.s = a.s; break;
    default: f.kind = FormatArg::Pointer; f.i = a.i; break;
    }
    return f;
}

// The start value for the elements of a new array. An unlisted code gives an empty value, which
// varArrayCreate takes as a sign to leave the elements as they were created.
TvpValue elementOfType(int code)
{
    // The mask drops flag bits such as varArray, so an array code is treated like the code of its
    // element type.
    switch (code & 0xFFF) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
        return TvpValue::ordinal(TvpVarCode(code & 0xFFF), 0);
    case varInt64: return TvpValue(int64_t(0));
    case varSingle: case varDouble: case varCurrency: return TvpValue::real(TvpVarCode(code & 0xFFF), 0.0);
    case varDate: return TvpValue::date(0);
    case varBoolean: return TvpValue(false);
    case varOleStr: case varString: return TvpValue::string(TvpVarCode(code & 0xFFF), QString());
    case varUString: return TvpValue(QString());
    case varNull: return TvpValue::null();
    default: return TvpValue();
    }
}

// Shared by StrToDate (0), StrToTime (1) and StrToDateTime (2); the same number picks both the
// parser and the noun in the error message.
TvpValue strToDateText(const QString &s, int which)
{
    const auto v = which == 0 ? textToDate(s) : which == 1 ? textToTime(s) : textToDateTime(s);
    // A date read from text is a date, so that it prints as one.
    if (v)
        return TvpValue::date(*v);
    const char *what = which == 0 ? "date" : which == 1 ? "time" : "date and time";
    // Passing both texts in one call replaces them in a single pass, so a "%2" typed in the user's
    // text stays as it is.
    throw convertError(QStringLiteral("\"%1\" is not a valid %2").arg(s, QLatin1String(what)));
}

TvpValue format(const TvpCall &c)
{
    TvpValue args = c.arg(1);
    // A single value may stand in place of the argument array and is wrapped as its only element.
    // Null or empty becomes an array with bounds 0 to -1, that is no elements, so a format without
    // arguments still works.
    if (!args.isArray()) {
        TvpValue one = TvpValue::array({{0, 0}});
        int i = 0;
        if (!args.isNull() && !args.isEmpty())
            one.elementRef(&i, 1) = args;
        else
            one = TvpValue::array({{0, -1}});
        args = one;
    }
    std::vector<FormatArg> fa;
    for (const TvpOpenArg &a : VariantToOpenArgs(args))
        fa.push_back(toFormatArg(a));
    // The room is taken once, before formatting, because the error branch needs the same figure to
    // find out which limit was hit.
    const int64_t room = vpTextRoom();
    try {
        return TvpValue(formatText(c.strArg(0), fa, room));
    } catch (const Exception &e) {
        // Past the room: the limit that left so little says so.
        if (e.className() == QLatin1String("EOutOfMemory")) {
            // Asks each limit for one character more than the room. The one that is exhausted is
            // expected to throw its own error; if both calls return, the original exception goes
            // on.
            vpCheckStringLength(room + 1);
            checkHeldRoom(2 * (room + 1));
        }
        throw;
    }
}

// Serves DecodeDate and DecodeTime: one row of the table holds three date parts, the other four
// time parts. The padding zero in the date row is not written, since that loop stops after three.
// Argument 0 is the input, so the results go to arguments 1 onward.
void decodeParts(const TvpCall &c, bool time)
{
    int y, mo, d, h, mi, s, ms;
    decodeDateTime(num(c, 0), y, mo, d, h, mi, s, ms);
    const int parts[2][4] = {{y, mo, d, 0}, {h, mi, s, ms}};
    for (int i = 0; i < (time ? 4 : 3); ++i)
        c.setArg(i + 1, TvpValue::ordinal(varWord, uint16_t(parts[time ? 1 : 0][i])));
}

// Positions count from 1. A start outside the text or a count below 1 removes nothing, and a count
// past the end removes up to the end: start 5 and count 10 on "abcdef" leave "abcd". The variable
// is written back as text in either case.
void deleteText(const TvpCall &c)
{
    QString s = c.strArg(0);
    const int from = c.intArg(1), count = c.intArg(2);
    if (from >= 1 && from <= s.size() && count > 0)
        s.remove(from - 1, count);
    c.setArg(0, TvpValue(s));
}

void setLength(const TvpCall &c)
{
    TvpValue v = c.arg(0);
    const int len = c.intArg(1);
    if (len < 0)
        throw rangeError(QStringLiteral("Invalid length %1").arg(len));
    if (v.type() == varString || v.type() == varUString || v.type() == varOleStr) {
        // The limit is checked before the padded text is allocated.
        vpCheckTextRoom(len);
        QString s = v.toString();
        // Longer text is cut and shorter text is padded with spaces on the right: "abc" at length
        // 5 becomes "abc" and two spaces. The result keeps the string type the variable had.
        s = s.size() > len ? s.left(len) : s.leftJustified(len, QLatin1Char(' '));
        c.setArg(0, TvpValue::string(TvpVarCode(v.type()), s));
        return;
    }
    if (!v.isArray() || v.dimCount() != 1)
        throw variantError(QStringLiteral("Variant is not an array"));
    // The lower bound is kept, so an array 1..3 set to length 5 becomes 1..5. The upper bound is
    // worked out in 64 bits because low 2 with length 2147483647 gives 2147483648, which no int
    // holds; vpDimensionLength sees it before it is narrowed.
    const int low = v.lowBound(1);
    const int64_t high = int64_t(low) + len - 1;
    vpDimensionLength(low, high);
    TvpValue a = TvpValue::array({{low, int(high)}});
    // Copies only the part both arrays share. Elements past a smaller bound are lost, and with
    // length 0 the upper bound lies below the lower one, so nothing is copied.
    for (int i = low; i <= std::min(int64_t(v.highBound(1)), high); ++i)
        a.elementRef(&i, 1) = v.element(&i, 1);
    c.setArg(0, a);
}

TvpValue varArrayCreate(const TvpCall &c)
{
    const TvpValue b = c.arg(0);
    if (!b.isArray() || b.dimCount() != 1)
        throw variantError(QStringLiteral("Bounds must be an array"));
    std::vector<TvpArrayBounds> bounds;
    // The bounds come in pairs of low and high: [0, 9, 1, 3] makes the dimensions 0..9 and 1..3. A
    // last element without a partner is ignored.
    for (int i = b.lowBound(1); i + 1 <= b.highBound(1); i += 2) {
        int j = i + 1;
        bounds.push_back({b.element(&i, 1).toInt(), b.element(&j, 1).toInt()});
    }
    // The index buffer in the filling loop has three slots, so this limit and that buffer must
    // change together.
    if (bounds.empty() || bounds.size() > 3)
        throw variantError(QStringLiteral("An array has 1 to 3 dimensions"));
    // An upper bound one below the lower is allowed and means an empty dimension. A dimension
    // holds at most 0x1000000 elements.
    for (const TvpArrayBounds &bd : bounds)
        if (bd.high < bd.low - 1 || int64_t(bd.high) - bd.low >= 0x1000000)
            throw variantError(QStringLiteral("Invalid array bounds"));
    TvpValue a = TvpValue::array(bounds);
    const TvpValue zero = elementOfType(c.intArg(1));
    if (!zero.isEmpty()) {
        // An empty dimension makes the total 0, so the loop does not run and the remainder by a
        // span of 0 is not reached.
        int64_t total = 1;
        for (const TvpArrayBounds &bd : bounds)
            total *= bd.high - bd.low + 1;
        int idx[3];
        for (int64_t k = 0; k < total; ++k) {
            int64_t rest = k;
            // Turns the running number into one index per dimension, the last changing fastest.
            // With bounds 0..1 and 1..3, number 4 gives 1 + 4 % 3 = 2 for the last, leaves 1, and
            // gives 1 for the first: element [1, 2].
            for (size_t d = bounds.size(); d-- > 0;) {
                const int64_t span = bounds[d].high - bounds[d].low + 1;
                idx[d] = int(bounds[d].low + rest % span);
                rest /= span;
            }
            a.elementRef(idx, int(bounds.size())) = zero;
        }
    }
    return a;
}

} // namespace

// Each entry pairs a Pascal declaration with its handler. Handlers read arguments by position from
// 0, so the parameter order in the text and the indexes in the code must change together. A var
// parameter gets its new value through setArg.
void vpRegisterSysFunctions(TvpScript *script, TvpSysFunctions *module)
{
    vpBindFunctions(
        script, module->FCatConv,
        {{"function IntToStr(i: Integer): String", [](const TvpCall &c) { return QString::number(c.int64Arg(0)); }},
         {"function FloatToStr(e: Extended): String", [](const TvpCall &c) { return floatToStr(num(c, 0), formatSettings().decimalSeparator); }},
         {"function DateToStr(e: Extended): String", [](const TvpCall &c) { return formatDateTime(formatSettings().shortDateFormat, num(c, 0)); }},
         {"function TimeToStr(e: Extended): String", [](const TvpCall &c) { return formatDateTime(formatSettings().longTimeFormat, num(c, 0)); }},
         {"function DateTimeToStr(e: Extended): String", [](const TvpCall &c) { return formatDateTime(QStringLiteral("c"), num(c, 0)); }},
         {"function BoolToStr(B: Boolean): string;", [](const TvpCall &c) { return c.boolArg(0) ? QStringLiteral("-1") : QStringLiteral("0"); }},
         {"function VarToStr(v: Variant): String",
          [](const TvpCall &c) {
              const TvpValue v = c.arg(0);
              // Null and empty values become an empty text here without going through toString.
              return v.isNull() || v.isEmpty() ? QString() : v.toString();
          }},
         {"function StrToInt(s: String): Integer",
          [](const TvpCall &c) {
              const QString s = c.strArg(0);
              if (const auto v = strToInt(s))
                  return int(*v);
              throw convertError(QStringLiteral("\"%1\" is an invalid integer").arg(s));
          }},
         {"function StrToInt64(s: String): Int64",
          [](const TvpCall &c) {
              const QString s = c.strArg(0);
              if (const auto v = textToInt64(s))
                  return int64_t(*v);
              throw convertError(QStringLiteral("\"%1\" is an invalid integer").arg(s));
          }},
         {"function StrToFloat(s: String): Extended",
          [](const TvpCall &c) {
              const QString s = c.strArg(0);
              if (const auto v = textToFloat(s))
                  return double(*v);
              throw convertError(QStringLiteral("\"%1\" is an invalid float").arg(s));
          }},
         {"function StrToDate(s: String): TDateTime", [](const TvpCall &c) { return strToDateText(c.strArg(0), 0); }},
         {"function StrToTime(s: String): TDateTime", [](const TvpCall &c) { return strToDateText(c.strArg(0), 1); }},
         {"function StrToDateTime(s: String): TDateTime", [](const TvpCall &c) { return strToDateText(c.strArg(0), 2); }},
         {"function StrToBool(const S: string): Boolean;", [](const TvpCall &c) {
              const TvpValue v = c.arg(0);
              // The value is turned into text first, so numbers and texts follow one rule. Any
              // failure on the way is reported as a conversion error that quotes the value.
              try {
                  return TvpValue(v.toString()).toBool();
              } catch (const Exception &) {
                  throw convertError(QStringLiteral("\"%1\" is not a valid boolean value").arg(v.toString()));
              }
          }}});
    vpBindFunctions(
        script, module->FCatFormat,
        {{"function Format(Fmt: String; Args: array): String", format},
         {"function FormatFloat(Fmt: String; Value: Extended): String", [](const TvpCall &c) { return formatFloat(c.strArg(0), num(c, 1)); }},
         {"function FormatDateTime(Fmt: String; DateTime: TDateTime): String",
          [](const TvpCall &c) { return formatDateTime(c.strArg(0), num(c, 1)); }},
         {"function FormatMaskText(EditMask: string; Value: string): string",
          [](const TvpCall &c) { return formatMaskText(c.strArg(0), c.strArg(1)); }}});
    vpBindFunctions(
        script, module->FCatDate,
        {{"function EncodeDate(Year, Month, Day: Word): TDateTime",
          [](const TvpCall &c) {
              const int y = c.intArg(0), m = c.intArg(1), d = c.intArg(2);
              if (const auto v = tryEncodeDate(y, m, d))
                  return TvpValue::date(*v);
              throw convertError(QStringLiteral("%1-%2-%3 is not a valid date").arg(y).arg(m).arg(d));
          }},
         {"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", [](const TvpCall &c) { decodeParts(c, false); }},
         {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime",
          [](const TvpCall &c) {
              const int h = c.intArg(0), m = c.intArg(1), s = c.intArg(2), ms = c.intArg(3);
              if (const auto v = tryEncodeTime(h, m, s, ms))
                  return TvpValue::date(*v);
              throw convertError(QStringLiteral("%1:%2:%3.%4 is not a valid time").arg(h).arg(m).arg(s).arg(ms));
          }},
         {"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", [](const TvpCall &c) { decodeParts(c, true); }},
         {"function Date: TDateTime", [](const TvpCall &) { return TvpValue::date(std::floor(now())); }},
         {"function Time: TDateTime",
          [](const TvpCall &) {
              // One reading supplies both the value and its whole part, so the difference stays a
              // fraction of a single day: 45000.75 gives 0.75, which is 18:00.
              const double t = now();
              return TvpValue::date(t - std::floor(t));
          }},
         {"function Now: TDateTime", [](const TvpCall &) { return TvpValue::date(now()); }},
         {"function DayOfWeek(aDate: TDateTime): Integer", [](const TvpCall &c) { return dayOfWeek(num(c, 0)); }},
         {"function IsLeapYear(Year: Word): Boolean", [](const TvpCall &c) { return isLeapYear(uint16_t(c.intArg(0))); }},
         {"function DaysInMonth(nYear, nMonth: Integer): Integer", [](const TvpCall &c) {
              const int y = c.intArg(0), m = c.intArg(1);
              if (m < 1 || m > 12)
                  throw rangeError(QStringLiteral("Month %1 is outside 1 to 12").arg(m));
              return daysInMonth(y, m);
          }}});
    vpBindFunctions(
        script, module->FCatStr,
        {{"function Length(s: Variant): Integer",
          [](const TvpCall &c) {
              const TvpValue v = c.arg(0);
              // For an array only the first dimension is counted. Any other value is measured by
              // its text, so a number has the length of its printed form.
              if (v.isArray())
                  return v.highBound(1) - v.lowBound(1) + 1;
              return int(v.toString().size());
          }},
         {"function Copy(s: String; from, count: Integer): String",
          [](const TvpCall &c) {
              const QString s = c.strArg(0);
              // A start below 1 is raised to 1 without shortening the count: start -1 and count 2
              // on "abc" give "ab".
              const int from = std::max(1, c.intArg(1));
              const int count = c.intArg(2);
              // A negative count has to be caught here, because mid would take it as "up to the
              // end".
              if (from > s.size() || count < 0)
                  return QString();
              return s.mid(from - 1, count);
          }},
         {"function Pos(substr, s: String): Integer",
          [](const TvpCall &c) {
              // An empty substring is found nowhere, as in Pascal (a plain search finds it at 1).
              const QString sub = c.strArg(0);
              // Adding 1 turns the index from 0 into a Pascal position and the -1 of a failed
              // search into 0: "b" in "abc" is at 2.
              return sub.isEmpty() ? 0 : int(c.strArg(1).indexOf(sub) + 1);
          }},
         {"procedure Delete(var s: String; from, count: Integer)", deleteText},
         {"procedure DeleteStr(var s: String; from, count: Integer)", deleteText},
         {"procedure Insert(s: String; var s2: String; pos: Integer)",
          [](const TvpCall &c) {
              QString s2 = c.strArg(1);
              const QString s = c.strArg(0);
              // The joined length is added in 64 bits and checked before the text grows.
              vpCheckTextRoom(int64_t(s2.size()) + s.size());
              // A position out of range is moved to the nearest end: 0 inserts at the front, and
              // 99 in "abc" becomes 4, which appends.
              const int pos = std::clamp(c.intArg(2), 1, int(s2.size()) + 1);
              s2.insert(pos - 1, s);
              c.setArg(1, TvpValue(s2));
          }},
         {"function Uppercase(s: String): String", [](const TvpCall &c) { return c.strArg(0).toUpper(); }},
         {"function Lowercase(s: String): String", [](const TvpCall &c) { return c.strArg(0).toLower(); }},
         {"function Trim(s: String): String",
          [](const TvpCall &c) {
              const QString s = c.strArg(0);
              // Strips every character up to the space, control characters included. A no-break
              // space lies above that and stays, which QString::trimmed would remove.
              qsizetype a = 0, b = s.size();
              while (a < b && s.at(a).unicode() <= ' ')
                  ++a;
              while (b > a && s.at(b - 1).unicode() <= ' ')
                  --b;
              return s.mid(a, b - a);
          }},
         {"function NameCase(s: String): String", [](const TvpCall &c) { return nameCase(c.strArg(0)); }},
         {"function CompareText(s, s1: String): Integer",
          [](const TvpCall &c) { return QString::compare(c.strArg(0), c.strArg(1), Qt::CaseInsensitive); }},
         {"function Chr(i: Integer): Char",
          [](const TvpCall &c) {
              const int code = c.intArg(0);
              // A script character is one UTF-16 unit, hence the upper limit.
              if (code < 0 || code > 0xFFFF)
                  throw rangeError(QStringLiteral("Character code %1 out of range").arg(code));
              return QString(QChar(char16_t(code)));
          }},
         {"function Ord(ch: Char): Integer",
          [](const TvpCall &c) {
              // Only the first UTF-16 unit counts, and an empty text gives 0 instead of an error.
              const QString s = c.strArg(0);
              return s.isEmpty() ? 0 : int(s.at(0).unicode());
          }},
         {"procedure SetLength(var S: Variant; L: Integer)", setLength}});
    // Round relies on nearbyint, which in the default rounding mode takes halves to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4. Round and Trunc then keep the low 32 bits through
    // low32.
    vpBindFunctions(
        script, module->FCatMath,
        {{"function Round(e: Extended): Integer", [](const TvpCall &c) { return low32(std::nearbyint(num(c, 0))); }},
         {"function Trunc(e: Extended): Integer", [](const TvpCall &c) { return low32(std::trunc(num(c, 0))); }},
         {"function Int(e: Extended): Integer", [](const TvpCall &c) { return std::trunc(num(c, 0)); }},
         {"function Frac(X: Extended): Extended",
          [](const TvpCall &c) {
              // The fraction keeps the sign of the argument: -2.5 gives -0.5.
              const double x = num(c, 0);
              return x - std::trunc(x);
          }},
         {"function Sqrt(e: Extended): Extended",
          [](const TvpCall &c) {
              const double x = num(c, 0);
              if (x < 0)
                  throw invalidOpError();
              return std::sqrt(x);
          }},
         {"function Abs(e: Extended): Extended", [](const TvpCall &c) { return std::fabs(num(c, 0)); }},
         {"function Sin(e: Extended): Extended", [](const TvpCall &c) { return std::sin(num(c, 0)); }},
         {"function Cos(e: Extended): Extended", [](const TvpCall &c) { return std::cos(num(c, 0)); }},
         {"function ArcTan(X: Extended): Extended", [](const TvpCall &c) { return std::atan(num(c, 0)); }},
         {"function Tan(X: Extended): Extended",
          [](const TvpCall &c) {
              const double x = num(c, 0);
              return std::sin(x) / std::cos(x);
          }},
         {"function Exp(X: Extended): Extended", [](const TvpCall &c) { return std::exp(num(c, 0)); }},
         {"function Ln(X: Extended): Extended",
          [](const TvpCall &c) {
              const double x = num(c, 0);
              // Zero is refused along with negative numbers, since its logarithm would be minus
              // infinity.
              if (x <= 0)
                  throw invalidOpError();
              return std::log(x);
          }},
         {"function Pi: Extended", [](const TvpCall &) { return 3.1415926535897932385; }}});
    // Inc and Dec add and subtract by the script's value rules, and their step of 1 comes from the
    // default in the declaration. Random divides a 32-bit draw by 2 to the power 32, so the result
    // runs from 0 to just below 1.
    vpBindFunctions(
        script, module->FCatOther,
        {{"procedure Inc(var i: Integer; incr: Integer = 1)",
          [](const TvpCall &c) { c.setArg(0, vpBinary(TvpBinOp::Add, c.arg(0), c.arg(1))); }},
         {"procedure Dec(var i: Integer; decr: Integer = 1)",
          [](const TvpCall &c) { c.setArg(0, vpBinary(TvpBinOp::Sub, c.arg(0), c.arg(1))); }},
         {"procedure RaiseException(Param: String)", [](const TvpCall &c) { throw Exception(c.strArg(0)); }},
         {"procedure ShowMessage(Msg: Variant)",
          [](const TvpCall &c) {
              const TvpValue v = c.arg(0);
              vpNeedGui();
              showPlainMessage(v.isNull() || v.isEmpty() ? QString() : v.toString());
          }},
         {"procedure Randomize", [](const TvpCall &) { generator().seed(uint32_t(QDateTime::currentMSecsSinceEpoch())); }},
         {"function Random: Extended", [](const TvpCall &) { return double(generator()()) / 4294967296.0; }},
         {"function ValidInt(cInt: String): Boolean", [](const TvpCall &c) { return strToInt(c.strArg(0)).has_value(); }},
         {"function ValidFloat(cFlt: String): Boolean", [](const TvpCall &c) { return textToFloat(c.strArg(0)).has_value(); }},
         {"function ValidDate(cDate: String): Boolean",
          [](const TvpCall &c) {
              const TvpValue v = c.arg(0);
              // A date value is printed in the short date format first, the same form DateToStr
              // writes, so that the parser reads it as a date. Other values are tested by their
              // plain text.
              const QString s = v.type() == varDate ? formatDateTime(formatSettings().shortDateFormat, v.toDouble()) : v.toString();
              return textToDate(s).has_value();
          }},
         {"function ExtractFilePath(const FileName: string): string;", [](const TvpCall &c) { return extractFilePath(c.strArg(0)); }},
         {"function CreateOleObject(ClassName: String): Variant",
          [](const TvpCall &c) { return vpCreateOleObject(c.strArg(0), c.caller()->FProgram); }},
         {"function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", varArrayCreate},
         {"function VarType(V: Variant): Integer", [](const TvpCall &c) {
              const TvpValue v = c.arg(0);
              // An array reports itself as an array of variants, whatever element type was asked
              // for when it was created.
              return int(v.isArray() ? (varArray | varVariant) : v.type());
          }}});
}

} // namespace tarmin::script
