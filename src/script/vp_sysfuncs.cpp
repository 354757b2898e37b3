// The built-in functions of every script (registered by TvpSysFunctions).
#include "common/datetime.h"
#include "common/floatformat.h"
#include "common/formatsettings.h"
#include "common/messages.h"
#include "common/strtoint.h"
#include "common/textformat.h"
#include "script/vp_errors.h"
#include "script/vp_host.h"
#include "script/vp_isysrtti.h"
#include "script/vp_limits.h"
#include "script/vp_tools.h"

#include <QDateTime>
#include <cmath>
#include <random>

namespace tarmin::script {

namespace {

Exception convertError(const QString &message) { return Exception(message, QStringLiteral("EConvertError")); }

bool is(const QString &a, const char *b) { return a == QLatin1String(b); }

// Every math argument is first multiplied by 1.0 as a script value, so numeric texts work.
double num(TvpMethodHelper *c, int i) { return vpBinary(TvpBinOp::Mul, c->GetVParam(i), TvpValue(1.0)).toDouble(); }
QString str(TvpMethodHelper *c, int i) { return c->GetVParam(i).toString(); }
int integer(TvpMethodHelper *c, int i) { return c->GetVParam(i).toInt(); }

// The low 32 bits of an integral float, taken as signed.
TvpValue low32(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
        throw invalidOpError();
    return TvpValue(int(int32_t(uint32_t(uint64_t(int64_t(v))))));
}

double now()
{
    const QDateTime t = QDateTime::currentDateTime();
    const QDate d = t.date();
    const QTime tm = t.time();
    return encodeDateTime(d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second(), tm.msec());
}

std::mt19937 &generator()
{
    static std::mt19937 g(5489u);
    return g;
}

QString nameCase(const QString &text)
{
    const QString lower = text.toLower();
    QString out = lower;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == 0 || text.at(i - 1) == QLatin1Char(' ')) {
            const QString up = QString(lower.at(i)).toUpper();
            out[i] = up.isEmpty() ? lower.at(i) : up.at(0);
        }
    }
    return out;
}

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
    if (fields.size() >= 2 && !editMask.endsWith(QLatin1String("\\;"))) {
        const int last = int(fields.size()) - 1;
        if (fields.size() >= 3) {
            mask = QStringList(fields.mid(0, last - 1)).join(QLatin1Char(';'));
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
        const bool placeholder = QStringLiteral("LlAaCc09#").contains(c);
        if (!placeholder) {
            QChar lit = c;
            if (c == QLatin1Char('\\') && i + 1 < mask.size())
                lit = mask.at(++i);
            else if (c == QLatin1Char(':'))
                lit = formatSettings().timeSeparator;
            else if (c == QLatin1Char('/'))
                lit = formatSettings().dateSeparator;
            out += lit;
            if (saveLiterals && v < value.size())
                ++v;
            continue;
        }
        QChar ch = v < value.size() ? value.at(v++) : blank;
        if (caseMode > 0)
            ch = ch.toUpper();
        else if (caseMode < 0)
            ch = ch.toLower();
        out += ch;
    }
    return out;
}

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

TvpValue elementOfType(int code)
{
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

TvpValue callSys(int32_t, TvpClassVariable *, const QString &name, TvpMethodHelper *c)
{
    const FormatSettings &fs = formatSettings();
    // ctConv
    if (is(name, "INTTOSTR"))
        return TvpValue(QString::number(c->GetVParam(0).toInt64()));
    if (is(name, "FLOATTOSTR"))
        return TvpValue(floatToStr(num(c, 0), fs.decimalSeparator));
    if (is(name, "DATETOSTR"))
        return TvpValue(formatDateTime(fs.shortDateFormat, num(c, 0)));
    if (is(name, "TIMETOSTR"))
        return TvpValue(formatDateTime(fs.longTimeFormat, num(c, 0)));
    if (is(name, "DATETIMETOSTR"))
        return TvpValue(formatDateTime(QStringLiteral("c"), num(c, 0)));
    if (is(name, "BOOLTOSTR"))
        return TvpValue(c->GetVParam(0).toBool() ? QStringLiteral("-1") : QStringLiteral("0"));
    if (is(name, "VARTOSTR")) {
        const TvpValue v = c->GetVParam(0);
        return TvpValue(v.isNull() || v.isEmpty() ? QString() : v.toString());
    }
    if (is(name, "STRTOINT")) {
        const QString s = str(c, 0);
        if (const auto v = strToInt(s))
            return TvpValue(int(*v));
        throw convertError(QStringLiteral("\"%1\" is an invalid integer").arg(s));
    }
    if (is(name, "STRTOINT64")) {
        const QString s = str(c, 0);
        if (const auto v = textToInt64(s))
            return TvpValue(*v);
        throw convertError(QStringLiteral("\"%1\" is an invalid integer").arg(s));
    }
    if (is(name, "STRTOFLOAT")) {
        const QString s = str(c, 0);
        if (const auto v = textToFloat(s))
            return TvpValue(*v);
        throw convertError(QStringLiteral("\"%1\" is an invalid float").arg(s));
    }
    if (is(name, "STRTODATE") || is(name, "STRTOTIME") || is(name, "STRTODATETIME")) {
        const QString s = str(c, 0);
        const auto v = is(name, "STRTODATE") ? textToDate(s) : is(name, "STRTOTIME") ? textToTime(s) : textToDateTime(s);
        if (v)
            return TvpValue(*v);
        const char *what = is(name, "STRTODATE") ? "date" : is(name, "STRTOTIME") ? "time" : "date and time";
        throw convertError(QStringLiteral("\"%1\" is not a valid %2").arg(s, QLatin1String(what)));
    }
    if (is(name, "STRTOBOOL")) {
        const TvpValue v = c->GetVParam(0);
        try {
            return TvpValue(TvpValue(v.toString()).toBool());
        } catch (const Exception &) {
            throw convertError(QStringLiteral("\"%1\" is not a valid boolean value").arg(v.toString()));
        }
    }
    // ctFormat
    if (is(name, "FORMAT")) {
        TvpValue args = c->GetVParam(1);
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
        return TvpValue(formatText(str(c, 0), fa));
    }
    if (is(name, "FORMATFLOAT"))
        return TvpValue(formatFloat(str(c, 0), num(c, 1)));
    if (is(name, "FORMATDATETIME"))
        return TvpValue(formatDateTime(str(c, 0), num(c, 1)));
    if (is(name, "FORMATMASKTEXT"))
        return TvpValue(formatMaskText(str(c, 0), str(c, 1)));
    // ctDate
    if (is(name, "ENCODEDATE")) {
        const int y = integer(c, 0), m = integer(c, 1), d = integer(c, 2);
        if (const auto v = tryEncodeDate(y, m, d))
            return TvpValue::date(*v);
        throw convertError(QStringLiteral("%1-%2-%3 is not a valid date").arg(y).arg(m).arg(d));
    }
    if (is(name, "ENCODETIME")) {
        const int h = integer(c, 0), m = integer(c, 1), s = integer(c, 2), ms = integer(c, 3);
        if (const auto v = tryEncodeTime(h, m, s, ms))
            return TvpValue::date(*v);
        throw convertError(QStringLiteral("%1:%2:%3.%4 is not a valid time").arg(h).arg(m).arg(s).arg(ms));
    }
    if (is(name, "DECODEDATE") || is(name, "DECODETIME")) {
        int y, mo, d, h, mi, s, ms;
        decodeDateTime(num(c, 0), y, mo, d, h, mi, s, ms);
        const int parts[2][4] = {{y, mo, d, 0}, {h, mi, s, ms}};
        const int which = is(name, "DECODEDATE") ? 0 : 1;
        for (int i = 0; i < (which ? 4 : 3); ++i)
            c->SetVParam(i + 1, TvpValue::ordinal(varWord, uint16_t(parts[which][i])));
        return TvpValue::null();
    }
    if (is(name, "DATE"))
        return TvpValue::date(std::floor(now()));
    if (is(name, "TIME")) {
        const double t = now();
        return TvpValue::date(t - std::floor(t));
    }
    if (is(name, "NOW"))
        return TvpValue::date(now());
    if (is(name, "DAYOFWEEK"))
        return TvpValue(dayOfWeek(num(c, 0)));
    if (is(name, "ISLEAPYEAR"))
        return TvpValue(isLeapYear(uint16_t(integer(c, 0))));
    if (is(name, "DAYSINMONTH")) {
        const int y = integer(c, 0), m = integer(c, 1);
        if (m < 1 || m > 12)
            throw rangeError(QStringLiteral("Month %1 is outside 1 to 12").arg(m));
        return TvpValue(daysInMonth(y, m));
    }
    // ctString
    if (is(name, "LENGTH")) {
        const TvpValue v = c->GetVParam(0);
        if (v.isArray())
            return TvpValue(v.highBound(1) - v.lowBound(1) + 1);
        return TvpValue(int(v.toString().size()));
    }
    if (is(name, "COPY")) {
        const QString s = str(c, 0);
        int from = integer(c, 1);
        const int count = integer(c, 2);
        if (from < 1)
            from = 1;
        if (from > s.size() || count < 0)
            return TvpValue(QString());
        return TvpValue(s.mid(from - 1, count));
    }
    if (is(name, "POS")) {
        // An empty substring is found nowhere, as in Pascal (a plain search finds it at 1).
        const QString sub = str(c, 0);
        return TvpValue(sub.isEmpty() ? 0 : int(str(c, 1).indexOf(sub) + 1));
    }
    if (is(name, "DELETE") || is(name, "DELETESTR")) {
        QString s = str(c, 0);
        const int from = integer(c, 1), count = integer(c, 2);
        if (from >= 1 && from <= s.size() && count > 0)
            s.remove(from - 1, count);
        c->SetVParam(0, TvpValue(s));
        return TvpValue::null();
    }
    if (is(name, "INSERT")) {
        QString s2 = str(c, 1);
        const QString s = str(c, 0);
        vpCheckStringLength(int64_t(s2.size()) + s.size());
        const int pos = std::clamp(integer(c, 2), 1, int(s2.size()) + 1);
        s2.insert(pos - 1, s);
        c->SetVParam(1, TvpValue(s2));
        return TvpValue::null();
    }
    if (is(name, "UPPERCASE"))
        return TvpValue(str(c, 0).toUpper());
    if (is(name, "LOWERCASE"))
        return TvpValue(str(c, 0).toLower());
    if (is(name, "TRIM")) {
        QString s = str(c, 0);
        qsizetype a = 0, b = s.size();
        while (a < b && s.at(a).unicode() <= ' ')
            ++a;
        while (b > a && s.at(b - 1).unicode() <= ' ')
            --b;
        return TvpValue(s.mid(a, b - a));
    }
    if (is(name, "NAMECASE"))
        return TvpValue(nameCase(str(c, 0)));
    if (is(name, "COMPARETEXT"))
        return TvpValue(QString::compare(str(c, 0), str(c, 1), Qt::CaseInsensitive));
    if (is(name, "CHR")) {
        const int code = integer(c, 0);
        if (code < 0 || code > 0xFFFF)
            throw rangeError(QStringLiteral("Character code %1 out of range").arg(code));
        return TvpValue(QString(QChar(char16_t(code))));
    }
    if (is(name, "ORD")) {
        const QString s = str(c, 0);
        return TvpValue(s.isEmpty() ? 0 : int(s.at(0).unicode()));
    }
    if (is(name, "SETLENGTH")) {
        TvpValue v = c->GetVParam(0);
        const int len = integer(c, 1);
        if (len < 0)
            throw rangeError(QStringLiteral("Invalid length %1").arg(len));
        if (v.type() == varString || v.type() == varUString || v.type() == varOleStr) {
            vpCheckStringLength(len);
            QString s = v.toString();
            s = s.size() > len ? s.left(len) : s.leftJustified(len, QLatin1Char(' '));
            c->SetVParam(0, TvpValue::string(TvpVarCode(v.type()), s));
        } else {
            if (!v.isArray() || v.dimCount() != 1)
                throw variantError(QStringLiteral("Variant is not an array"));
            const int low = v.lowBound(1);
            const int64_t high = int64_t(low) + len - 1;
            vpDimensionLength(low, high);
            TvpValue a = TvpValue::array({{low, int(high)}});
            for (int i = low; i <= std::min(int64_t(v.highBound(1)), high); ++i)
                a.elementRef(&i, 1) = v.element(&i, 1);
            c->SetVParam(0, a);
        }
        return TvpValue::null();
    }
    // ctMath
    if (is(name, "ROUND"))
        return low32(std::nearbyint(num(c, 0)));
    if (is(name, "TRUNC"))
        return low32(std::trunc(num(c, 0)));
    if (is(name, "INT"))
        return TvpValue(std::trunc(num(c, 0)));
    if (is(name, "FRAC")) {
        const double x = num(c, 0);
        return TvpValue(x - std::trunc(x));
    }
    if (is(name, "SQRT")) {
        const double x = num(c, 0);
        if (x < 0)
            throw invalidOpError();
        return TvpValue(std::sqrt(x));
    }
    if (is(name, "ABS"))
        return TvpValue(std::fabs(num(c, 0)));
    if (is(name, "SIN"))
        return TvpValue(std::sin(num(c, 0)));
    if (is(name, "COS"))
        return TvpValue(std::cos(num(c, 0)));
    if (is(name, "ARCTAN"))
        return TvpValue(std::atan(num(c, 0)));
    if (is(name, "TAN")) {
        const double x = num(c, 0);
        return TvpValue(std::sin(x) / std::cos(x));
    }
    if (is(name, "EXP"))
        return TvpValue(std::exp(num(c, 0)));
    if (is(name, "LN")) {
        const double x = num(c, 0);
        if (x <= 0)
            throw invalidOpError();
        return TvpValue(std::log(x));
    }
    if (is(name, "PI"))
        return TvpValue(3.1415926535897932385);
    // ctOther
    if (is(name, "INC") || is(name, "DEC")) {
        c->SetVParam(0, vpBinary(is(name, "INC") ? TvpBinOp::Add : TvpBinOp::Sub, c->GetVParam(0), c->GetVParam(1)));
        return TvpValue::null();
    }
    if (is(name, "RAISEEXCEPTION"))
        throw Exception(str(c, 0));
    if (is(name, "SHOWMESSAGE")) {
        const TvpValue v = c->GetVParam(0);
        showPlainMessage(v.isNull() || v.isEmpty() ? QString() : v.toString());
        return TvpValue::null();
    }
    if (is(name, "RANDOMIZE")) {
        generator().seed(uint32_t(QDateTime::currentMSecsSinceEpoch()));
        return TvpValue::null();
    }
    if (is(name, "RANDOM"))
        return TvpValue(double(generator()()) / 4294967296.0);
    if (is(name, "VALIDINT"))
        return TvpValue(strToInt(str(c, 0)).has_value());
    if (is(name, "VALIDFLOAT"))
        return TvpValue(textToFloat(str(c, 0)).has_value());
    if (is(name, "VALIDDATE")) {
        const TvpValue v = c->GetVParam(0);
        const QString s = v.type() == varDate ? formatDateTime(fs.shortDateFormat, v.toDouble()) : v.toString();
        return TvpValue(textToDate(s).has_value());
    }
    if (is(name, "EXTRACTFILEPATH"))
        return TvpValue(extractFilePath(str(c, 0)));
    if (is(name, "CREATEOLEOBJECT"))
        return vpCreateOleObject(str(c, 0), c->FProgram);
    if (is(name, "VARARRAYCREATE")) {
        const TvpValue b = c->GetVParam(0);
        if (!b.isArray() || b.dimCount() != 1)
            throw variantError(QStringLiteral("Bounds must be an array"));
        std::vector<TvpArrayBounds> bounds;
        for (int i = b.lowBound(1); i + 1 <= b.highBound(1); i += 2) {
            int j = i + 1;
            bounds.push_back({b.element(&i, 1).toInt(), b.element(&j, 1).toInt()});
        }
        if (bounds.empty() || bounds.size() > 3)
            throw variantError(QStringLiteral("An array has 1 to 3 dimensions"));
        for (const TvpArrayBounds &bd : bounds)
            if (bd.high < bd.low - 1 || int64_t(bd.high) - bd.low >= 0x1000000)
                throw variantError(QStringLiteral("Invalid array bounds"));
        TvpValue a = TvpValue::array(bounds);
        const TvpValue zero = elementOfType(integer(c, 1));
        if (!zero.isEmpty()) {
            int64_t total = 1;
            for (const TvpArrayBounds &bd : bounds)
                total *= bd.high - bd.low + 1;
            int idx[3];
            for (int64_t k = 0; k < total; ++k) {
                int64_t rest = k;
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
    if (is(name, "VARTYPE")) {
        const TvpValue v = c->GetVParam(0);
        return TvpValue(int(v.isArray() ? (varArray | varVariant) : v.type()));
    }
    return TvpValue::null();
}

} // namespace

void vpRegisterSysFunctions(TvpScript *script, TvpSysFunctions *module)
{
    const TvpCallMethodNewEvent call = &callSys;
    const struct {
        const QString *category;
        std::initializer_list<const char *> decls;
    } groups[] = {
        {&module->FCatConv,
         {"function IntToStr(i: Integer): String", "function FloatToStr(e: Extended): String", "function DateToStr(e: Extended): String",
          "function TimeToStr(e: Extended): String", "function DateTimeToStr(e: Extended): String", "function BoolToStr(B: Boolean): string;",
          "function VarToStr(v: Variant): String", "function StrToInt(s: String): Integer", "function StrToInt64(s: String): Int64",
          "function StrToFloat(s: String): Extended", "function StrToDate(s: String): Extended", "function StrToTime(s: String): Extended",
          "function StrToDateTime(s: String): Extended", "function StrToBool(const S: string): Boolean;"}},
        {&module->FCatFormat,
         {"function Format(Fmt: String; Args: array): String", "function FormatFloat(Fmt: String; Value: Extended): String",
          "function FormatDateTime(Fmt: String; DateTime: TDateTime): String", "function FormatMaskText(EditMask: string; Value: string): string"}},
        {&module->FCatDate,
         {"function EncodeDate(Year, Month, Day: Word): TDateTime", "procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)",
          "function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime",
          "procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", "function Date: TDateTime", "function Time: TDateTime",
          "function Now: TDateTime", "function DayOfWeek(aDate: TDateTime): Integer", "function IsLeapYear(Year: Word): Boolean",
          "function DaysInMonth(nYear, nMonth: Integer): Integer"}},
        {&module->FCatStr,
         {"function Length(s: Variant): Integer", "function Copy(s: String; from, count: Integer): String",
          "function Pos(substr, s: String): Integer", "procedure Delete(var s: String; from, count: Integer)",
          "procedure DeleteStr(var s: String; from, count: Integer)", "procedure Insert(s: String; var s2: String; pos: Integer)",
          "function Uppercase(s: String): String", "function Lowercase(s: String): String", "function Trim(s: String): String",
          "function NameCase(s: String): String", "function CompareText(s, s1: String): Integer", "function Chr(i: Integer): Char",
          "function Ord(ch: Char): Integer", "procedure SetLength(var S: Variant; L: Integer)"}},
        {&module->FCatMath,
         {"function Round(e: Extended): Integer", "function Trunc(e: Extended): Integer", "function Int(e: Extended): Integer",
          "function Frac(X: Extended): Extended", "function Sqrt(e: Extended): Extended", "function Abs(e: Extended): Extended",
          "function Sin(e: Extended): Extended", "function Cos(e: Extended): Extended", "function ArcTan(X: Extended): Extended",
          "function Tan(X: Extended): Extended", "function Exp(X: Extended): Extended", "function Ln(X: Extended): Extended",
          "function Pi: Extended"}},
        {&module->FCatOther,
         {"procedure Inc(var i: Integer; incr: Integer = 1)", "procedure Dec(var i: Integer; decr: Integer = 1)",
          "procedure RaiseException(Param: String)", "procedure ShowMessage(Msg: Variant)", "procedure Randomize",
          "function Random: Extended", "function ValidInt(cInt: String): Boolean", "function ValidFloat(cFlt: String): Boolean",
          "function ValidDate(cDate: String): Boolean", "function ExtractFilePath(const FileName: string): string;",
          "function CreateOleObject(ClassName: String): Variant", "function VarArrayCreate(Bounds: Array; Typ: Integer): Variant",
          "function VarType(V: Variant): Integer"}},
    };
    for (const auto &g : groups)
        for (const char *decl : g.decls)
            script->AddMethod(QLatin1String(decl), call, *g.category, QString());
}

} // namespace tarmin::script
