/*
 * Turns numbers, dates and argument lists into text by pattern strings, and reads text back into
 * numbers and dates. Numbers first become a string of decimal digits with an exponent, are rounded
 * there half away from zero, and are then laid into the pattern, so binary fractions do not
 * disturb the rounding. Separators, names and default formats come from the process-wide settings,
 * read at the time of each call. The formatting side falls back or raises an exception, whereas
 * the reading side returns an empty optional for text it cannot take. Dates are doubles: whole
 * days since 30.12.1899 plus the time as a fraction of a day.
 */
#include "common/textformat.h"

#include "common/datetime.h"
#include "common/exception.h"
#include "common/floatformat.h"
#include "common/formatsettings.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tarmin {

namespace {

// Stands for a single "t" in a date pattern.
const QString kShortTimeFormat = QStringLiteral("hh:nn");
// The blanks are quoted so that they are copied as literals. The pattern is used for a run of six
// or more "d".
const QString kLongDateFormat = QStringLiteral("dd\" \"mmmm\" \"yyyy");

// A finite non-negative value as decimal digits d1 d2 ... (no leading zero) and the
// exponent of d1's place: value = 0.d1d2... * 10^exp. Zero gives empty digits.
struct Decimal {
    QString digits;
    int exp = 0;
};

// Lets printf do the conversion and picks the result apart: 1234.5 prints as 1.2345...e+03, which
// becomes digits "12345" and exp 4. The caller passes a finite value without sign, and
// `significant` must be at least 1 and small enough for the buffer; callers here use 17 at most.
Decimal toDecimal(double v, int significant)
{
    Decimal d;
    if (v == 0)
        return d;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, v);
    const char *p = buf;
    // Only digits are taken, so it does not matter which decimal point the C locale prints.
    while (*p && *p != 'e') {
        if (*p >= '0' && *p <= '9')
            d.digits += QLatin1Char(*p);
        ++p;
    }
    // printf puts the point after the first digit, Decimal before it, hence one more.
    d.exp = std::atoi(p + 1) + 1;
    while (d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
    return d;
}

// Rounds half away from zero so that `keep` digits stay; may carry into a new digit.
Decimal roundDecimal(Decimal d, int keep)
{
    // The first dropped place lies before the first digit, so the value is under a tenth of the
    // last kept unit and rounds to zero. With one decimal, 0.004 has exp -2 and arrives here with
    // keep -1.
    if (keep < 0) {
        d.digits.clear();
        return d;
    }
    if (d.digits.size() <= keep)
        return d;
    const bool up = d.digits.at(keep) >= QLatin1Char('5');
    d.digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits.at(i) == QLatin1Char('9')) {
            d.digits[i] = QLatin1Char('0');
            --i;
        }
        // Every kept digit was a 9, or none was kept. 9.96 to two digits goes "996", "00", "100"
        // with exp 2, which is 10. With keep 0, 0.7 becomes "1" with exp 1, which is 1.
        if (i < 0) {
            d.digits.prepend(QLatin1Char('1'));
            d.exp += 1;
        } else {
            d.digits[i] = QChar(d.digits.at(i).unicode() + 1);
        }
    }
    // Rounding can leave zeros at the end; they go, as in toDecimal, so the size of digits counts
    // significant digits only.
    while (d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
    if (d.digits.isEmpty())
        d.exp = 0;
    return d;
}

// Integer and fraction digits of |v| with `decimals` fraction digits (fraction zero-padded).
void fixedParts(double v, int decimals, QString &intPart, QString &fracPart, int significant = 15)
{
    Decimal d = toDecimal(std::fabs(v), significant);
    // Digits before the point plus digits after it are what stays. Because the value was first cut
    // to 15 digits, 1.005 with two decimals gives 1.01 although its binary form lies slightly
    // below 1.005.
    d = roundDecimal(d, d.exp + decimals);
    intPart.clear();
    fracPart.clear();
    // Places past the stored digits are zeros. A value below 1 has exp 0 or less and leaves
    // intPart empty, so callers add a leading zero if they want one.
    for (int i = 0; i < d.exp; ++i)
        intPart += i < d.digits.size() ? d.digits.at(i) : QLatin1Char('0');
    for (int i = 0; i < decimals; ++i) {
        // A negative position is a zero between the point and the first digit: 0.05 has exp -1, so
        // with two decimals the positions are -1 and 0 and the result is "05".
        const int at = d.exp + i;
        fracPart += at >= 0 && at < d.digits.size() ? d.digits.at(at) : QLatin1Char('0');
    }
}

// Expects bare digits without a sign. A separator goes before each digit that has a multiple of
// three digits from itself to the end: 1234567 is split before the 2 and before the 5. A null
// separator means no grouping.
QString groupThousands(const QString &digits)
{
    const QChar sep = formatSettings().thousandSeparator;
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && !sep.isNull())
            out += sep;
        out += digits.at(i);
    }
    return out;
}

// Splits at semicolons outside quotes. The quote characters stay in the sections because
// formatSection still needs them to tell literals from placeholders. There is always at least one
// section, and an unclosed quote runs to the end of the format.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

// Works in three passes: count the placeholders, make digit strings of the matching lengths, then
// walk the section again and put the digits in place of the placeholders. The value is used by its
// magnitude alone; only withSign brings a minus.
QString formatSection(const QString &section, double value, bool withSign)
{
    const QChar dec = formatSettings().decimalSeparator;
    // Scan the placeholders.
    int intPlaces = 0, intZeros = -1, fracPlaces = 0, fracZeros = 0, expDigits = 0;
    bool point = false, thousands = false, scientific = false, expPlus = false;
    QChar expChar;
    int expAt = -1;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = section.indexOf(c, i + 1);
            // A literal without a closing quote takes the rest of the section. The output pass
            // below must skip literals the same way, or the counts no longer fit.
            i = end < 0 ? section.size() : end;
            continue;
        }
        // Placeholders after the exponent are not counted as digits of the number; quoted text is
        // still stepped over above.
        if (scientific)
            continue;
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (point) {
                ++fracPlaces;
                // The last '0' decides how many fraction digits are kept at least: "0.0#" gives 1,
                // "0.#0" gives 2.
                if (c == QLatin1Char('0'))
                    fracZeros = fracPlaces;
            } else {
                // From the first '0' on, every integer place must be filled, even where a '#'
                // follows.
                if (c == QLatin1Char('0') && intZeros < 0)
                    intZeros = intPlaces;
                ++intPlaces;
            }
        } else if (c == QLatin1Char('.')) {
            point = true;
        } else if (c == QLatin1Char(',')) {
            thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < section.size()
                   && (section.at(i + 1) == QLatin1Char('+') || section.at(i + 1) == QLatin1Char('-'))) {
            scientific = true;
            expChar = c;
            expPlus = section.at(i + 1) == QLatin1Char('+');
            expAt = i;
            int j = i + 2;
            while (j < section.size() && section.at(j) == QLatin1Char('0')) {
                ++expDigits;
                ++j;
            }
        }
    }
    // The smallest number of integer digits: "#,##0" has four places with the first '0' at 3, so
    // 1; "0##" gives 3.
    const int zeroRun = intZeros < 0 ? 0 : intPlaces - intZeros;

    QString intPart, fracPart, expText;
    if (scientific) {
        // The integer placeholders set how many digits stand before the point, so "##0.0E+0" shows
        // 12345 as 123.5E+2. Without any, one digit is still needed.
        const int mantInt = std::max(intPlaces, 1);
        Decimal d = toDecimal(std::fabs(value), 15);
        int exponent = d.digits.isEmpty() ? 0 : d.exp - mantInt;
        d = roundDecimal(d, mantInt + fracPlaces);
        // Rounding may have carried into a new digit, so the exponent is taken again: 9996 with
        // "0.00E+0" becomes "1" with exp 5 and prints as 1.00E+4.
        if (!d.digits.isEmpty())
            exponent = d.exp - mantInt;
        for (int i = 0; i < mantInt; ++i)
            intPart += i < d.digits.size() ? d.digits.at(i) : QLatin1Char('0');
        for (int i = 0; i < fracPlaces; ++i)
            fracPart += mantInt + i < d.digits.size() ? d.digits.at(mantInt + i) : QLatin1Char('0');
        // Only zero has leading zeros here. They shrink to the number of digits the pattern
        // demands, but at least one remains.
        while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')) && intPart.size() > zeroRun)
            intPart.remove(0, 1);
        // The zeros after the sign are a minimum width; a longer exponent is shown whole.
        QString e = QString::number(std::abs(exponent)).rightJustified(expDigits, QLatin1Char('0'));
        expText = QString(expChar) + (exponent < 0 ? QStringLiteral("-") : expPlus ? QStringLiteral("+") : QString()) + e;
    } else {
        fixedParts(value, fracPlaces, intPart, fracPart);
    }
    // Zeros under trailing '#' places disappear; those up to the last '0' place stay.
    while (fracPart.size() > fracZeros && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    if (!scientific)
        while (intPart.startsWith(QLatin1Char('0')))
            intPart.remove(0, 1);
    // Without a '0' before the point nothing is added, so 0.5 with "#.00" prints as .50.
    while (intPart.size() < zeroRun)
        intPart.prepend(QLatin1Char('0'));

    QString out;
    // The minus goes before everything, also before literal text at the start of the section.
    if (withSign)
        out += QLatin1Char('-');
    int intSeen = 0, fracSeen = 0;
    bool inFrac = false;
    const QString grouped = thousands ? groupThousands(intPart) : QString();
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = section.indexOf(c, i + 1);
            out += section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            i = end < 0 ? section.size() : end;
            continue;
        }
        // The exponent text replaces the letter, its sign and the zeros behind it, which are
        // stepped over here.
        if (i == expAt) {
            out += expText;
            i += 1;
            while (i + 1 < section.size() && section.at(i + 1) == QLatin1Char('0'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!inFrac) {
                if (thousands) {
                    // With grouping, the first placeholder takes the whole integer part and the
                    // others add nothing, since separators would upset a digit by digit match.
                    if (intSeen == 0)
                        out += grouped;
                } else {
                    // Placeholders take digits from the right; the first takes the surplus.
                    const int offset = int(intPart.size()) - intPlaces;
                    // For 1234 in "00" the offset is 2: the first place takes "123", the second
                    // "4". For 5 in "#0" it is -1, so the '#' stays empty and the '0' takes the 5.
                    if (intSeen == 0 && offset > 0)
                        out += intPart.left(offset + 1);
                    else if (intSeen + offset >= 0)
                        out += intPart.at(intSeen + offset);
                }
                ++intSeen;
            } else {
                if (fracSeen < fracPart.size())
                    out += fracPart.at(fracSeen);
                ++fracSeen;
            }
        } else if (c == QLatin1Char('.')) {
            if (!inFrac) {
                // A pattern such as ".00" has no place for the integer digits, so they are put out
                // before the point: 12.5 gives 12.50.
                if (intSeen == 0 && intPlaces == 0 && !thousands)
                    out += intPart;
                // The point is dropped along with the fraction: 5 with "0.##" is just 5.
                if (!fracPart.isEmpty())
                    out += dec;
            }
            inFrac = true;
        } else if (c == QLatin1Char(',')) {
            continue;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// Picks the section by the sign of the unrounded value and hands it to formatSection. NaN,
// infinity and an empty format have no use for a pattern and go to floatToStr.
QString formatFloat(const QString &format, double value)
{
    const QChar dec = formatSettings().decimalSeparator;
    if (std::isnan(value) || std::isinf(value) || format.isEmpty())
        return floatToStr(value, dec);
    const QStringList sections = splitSections(format);
    int index = 0;
    // A missing or empty section falls back to the first one, which then also has to show the
    // minus.
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty())
        index = 1;
    else if (value == 0 && sections.size() > 2 && !sections.at(2).isEmpty())
        index = 2;
    const QString &section = sections.at(index);
    const bool sci = section.contains(QLatin1String("E+"), Qt::CaseInsensitive) || section.contains(QLatin1String("E-"), Qt::CaseInsensitive);
    // Without an exponent such a value would be written as a row of digits that the 15-digit form
    // does not back, so the pattern is given up.
    if (!sci && std::fabs(value) >= 1e18)
        return floatToStr(value, dec);
    // The negative section brings its own marking, so it gets the magnitude: -3.5 with
    // "0.00;(0.00)" gives (3.50).
    return formatSection(section, index == 0 ? value : std::fabs(value), index == 0 && value < 0);
}

// ---- dates ----

namespace {

// Reads the pattern left to right, one run of equal letters at a time, and calls itself for the
// parts that stand for another format. `depth` counts those calls: settings whose formats refer to
// themselves end in empty text after four levels instead of recursing without end.
QString formatDate(const QString &format, double dateTime, int depth)
{
    int y, mo, d, h, mi, s, ms;
    decodeDateTime(dateTime, y, mo, d, h, mi, s, ms);
    const FormatSettings &fs = formatSettings();
    auto num = [](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
    QString out;
    bool afterHour = false;
    // Whether the format has an AM/PM part, which makes hours run 1..12.
    const bool clock12 = format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
                         || format.contains(QLatin1String("a/p"), Qt::CaseInsensitive)
                         || format.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    // Hours 0 and 12 both show as 12, and 13 as 1.
    const int hour12 = h % 12 == 0 ? 12 : h % 12;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        const QChar u = c.toUpper();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        // These marks mix different letters, so they are matched before runs are counted. Any
        // other "a" is copied as it is.
        if (u == QLatin1Char('A')) {
            if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                // The text is cut from the pattern itself and so keeps its letter case: "am/pm"
                // gives am, "AM/PM" gives AM. The form without a slash gives capitals in either
                // case.
                const QString t = h < 12 ? format.mid(i, 2) : format.mid(i + 3, 2);
                out += t;
                i += 5;
            } else if (format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                out += h < 12 ? format.at(i) : format.at(i + 2);
                i += 3;
            } else if (format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
                out += h < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
                i += 4;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        // Runs ignore letter case, so "Mmm" counts as three.
        int run = 1;
        while (i + run < format.size() && format.at(i + run).toUpper() == u)
            ++run;
        auto nested = [&](const QString &f) { return depth < 4 ? formatDate(f, dateTime, depth + 1) : QString(); };
        if (u == QLatin1Char('Y')) {
            // One or two letters give the year within the century, 2024 as 24; longer runs give at
            // least four digits.
            out += run <= 2 ? num(y % 100, 2) : num(y, 4);
        } else if (u == QLatin1Char('M')) {
            // Longer runs stay month names even after an hour, as minutes have no such form.
            if (afterHour && run <= 2) {
                out += run == 1 ? QString::number(mi) : num(mi, 2);
            } else if (run == 1) {
                out += QString::number(mo);
            } else if (run == 2) {
                out += num(mo, 2);
            } else if (run == 3) {
                out += fs.shortMonthNames[size_t(mo - 1)];
            } else {
                out += fs.longMonthNames[size_t(mo - 1)];
            }
        } else if (u == QLatin1Char('D')) {
            // dayOfWeek starts at 1 for Sunday, while the name tables are indexed from 0.
            const int wd = dayOfWeek(dateTime) - 1;
            switch (run) {
            case 1: out += QString::number(d); break;
            case 2: out += num(d, 2); break;
            case 3: out += fs.shortDayNames[size_t(wd)]; break;
            case 4: out += fs.longDayNames[size_t(wd)]; break;
            case 5: out += nested(fs.shortDateFormat); break;
            default: out += nested(kLongDateFormat); break;
            }
        } else if (u == QLatin1Char('H')) {
            const int hv = clock12 ? hour12 : h;
            out += run == 1 ? QString::number(hv) : num(hv, 2);
        } else if (u == QLatin1Char('N')) {
            out += run == 1 ? QString::number(mi) : num(mi, 2);
        } else if (u == QLatin1Char('S')) {
            out += run == 1 ? QString::number(s) : num(s, 2);
        } else if (u == QLatin1Char('Z')) {
            out += run < 3 ? QString::number(ms) : num(ms, 3);
        } else if (u == QLatin1Char('T')) {
            out += nested(run == 1 ? kShortTimeFormat : fs.longTimeFormat);
        } else if (u == QLatin1Char('C')) {
            // A time of exactly midnight is left out, so a pure date shows as a date alone.
            for (int k = 0; k < run; ++k) {
                out += nested(fs.shortDateFormat);
                if (h || mi || s || ms)
                    out += QLatin1Char(' ') + nested(fs.longTimeFormat);
            }
        } else if (c == QLatin1Char('/')) {
            out += QString(run, fs.dateSeparator);
        } else if (c == QLatin1Char(':')) {
            out += QString(run, fs.timeSeparator);
        } else {
            // Copied from the pattern rather than repeated from c, because a run may mix capitals
            // and small letters.
            out += format.mid(i, run);
        }
        // "m" right after an hour (only separators between) means minutes.
        if (u == QLatin1Char('H'))
            afterHour = true;
        else if (u.isLetter())
            afterHour = false;
        i += run;
    }
    return out;
}

} // namespace

// An empty format means "c", the short date with the time if there is one.
QString formatDateTime(const QString &format, double dateTime)
{
    return formatDate(format.isEmpty() ? QStringLiteral("c") : format, dateTime, 0);
}

// ---- Format ----

namespace {

// Widths and precisions past this, written or taken from the arguments by '*', count as this:
// more would only make text without end.
constexpr int kMostWidth = 100000;

// Declared as never returning, so callers may go on as if the condition they tested holds.
[[noreturn]] void formatError(const QString &format)
{
    throw Exception(QStringLiteral("Invalid argument index in format \"%1\"").arg(format), QStringLiteral("EConvertError"));
}

// Here `digits` counts all significant digits, not those after the point: 1234.5 with 3 digits and
// a three-digit exponent gives 1.23E+003. The sign of v is put back at the end because Decimal has
// none.
QString scientific(double v, int digits, int minExpDigits, bool plusSign)
{
    const QChar dec = formatSettings().decimalSeparator;
    Decimal d = roundDecimal(toDecimal(std::fabs(v), 17), digits);
    const int exponent = d.digits.isEmpty() ? 0 : d.exp - 1;
    QString mant = d.digits.isEmpty() ? QStringLiteral("0") : d.digits;
    // Decimal has dropped the trailing zeros, so they are added again up to the asked count: 1000
    // with 3 digits becomes "100" and prints as 1.00E+003.
    mant = mant.leftJustified(std::max(digits, 1), QLatin1Char('0'));
    QString out = v < 0 ? QStringLiteral("-") : QString();
    out += mant.at(0);
    if (mant.size() > 1)
        out += dec + mant.mid(1);
    out += QLatin1Char('E') + (exponent < 0 ? QStringLiteral("-") : plusSign ? QStringLiteral("+") : QString())
           + QString::number(std::abs(exponent)).rightJustified(minExpDigits, QLatin1Char('0'));
    return out;
}

// Writes the value plainly if its exponent is moderate and in E notation otherwise, without
// trailing zeros. A negative precision asks for as many digits as the value needs to be read back
// unchanged.
QString general(double v, int precision)
{
    if (std::isnan(v) || std::isinf(v))
        return floatToStr(v, formatSettings().decimalSeparator);
    const QChar dec = formatSettings().decimalSeparator;
    Decimal d;
    if (precision < 0) {
        // The shortest digits that read back as the same value.
        for (int p = 1; p <= 17; ++p) {
            d = toDecimal(std::fabs(v), p);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*e", p - 1, std::fabs(v));
            // Seventeen digits are enough for any double, so the loop ends with a match; 0.1 is
            // already found with one.
            if (std::strtod(buf, nullptr) == std::fabs(v))
                break;
        }
        // From here on precision only decides when E notation starts.
        precision = 17;
    } else {
        d = roundDecimal(toDecimal(std::fabs(v), 17), precision);
    }
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    QString out = v < 0 ? QStringLiteral("-") : QString();
    const int exponent = d.exp - 1;
    // 0.00001 has exponent -5 and is still written out; 0.000001 becomes 1E-6. On the large side,
    // a number with more integer digits than the precision switches over.
    if (exponent >= precision || exponent < -5) {
        out += d.digits.at(0);
        if (d.digits.size() > 1)
            out += dec + d.digits.mid(1);
        out += QLatin1Char('E') + (exponent < 0 ? QStringLiteral("-") : QString()) + QString::number(std::abs(exponent));
        return out;
    }
    // The three forms by where the point falls: before all digits (exp -1 and "5" give 0.05),
    // after all of them ("12" with exp 4 gives 1200), or among them ("12345" with exp 3 gives
    // 123.45).
    if (d.exp <= 0) {
        out += QLatin1Char('0') + QString(dec) + QString(-d.exp, QLatin1Char('0')) + d.digits;
    } else if (d.digits.size() <= d.exp) {
        out += d.digits + QString(d.exp - d.digits.size(), QLatin1Char('0'));
    } else {
        out += d.digits.left(d.exp) + dec + d.digits.mid(d.exp);
    }
    return out;
}

// Used for the f, n and m types. From 1e18 on it gives way to general with 15 digits, so 1e18
// prints as 1E18.
QString fixed(double v, int decimals, bool thousands)
{
    if (std::isnan(v) || std::isinf(v))
        return floatToStr(v, formatSettings().decimalSeparator);
    if (std::fabs(v) >= 1e18)
        return general(v, 15);
    QString intPart, fracPart;
    fixedParts(v, decimals, intPart, fracPart);
    // fixedParts leaves this empty for values below 1, but here a digit before the point is
    // wanted.
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    QString out = v < 0 ? QStringLiteral("-") : QString();
    out += thousands ? groupThousands(intPart) : intPart;
    if (decimals > 0)
        out += formatSettings().decimalSeparator + fracPart;
    return out;
}

} // namespace

// Copies plain text and handles each placeholder in a fixed order: index, minus, width, precision,
// type. The order matters because '*' takes its number from the same argument list: "%*.*f" uses
// up the width, then the precision, then the value.
QString formatText(const QString &format, const std::vector<FormatArg> &args, qsizetype maxLength)
{
    QString out;
    // The length is tested before the text is appended. Subtracting instead of adding keeps the
    // test itself from overflowing.
    const auto add = [&out, maxLength](const QString &text) {
        if (text.size() > maxLength - out.size())
            throw Exception(QStringLiteral("Out of memory"), QStringLiteral("EOutOfMemory"));
        out += text;
    };
    // The argument the next placeholder or '*' will take. It moves on with each use, and an
    // explicit index sets it for the following ones too.
    size_t next = 0;
    const int n = int(format.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= n)
            formatError(format);
        if (format.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // Reads a literal number or a '*' at i and moves i past it. If there is neither, it
        // returns false and leaves the value alone, so -1 goes on meaning "not given".
        auto readNumber = [&](int &value) -> bool {
            if (i < n && format.at(i) == QLatin1Char('*')) {
                if (next >= args.size() || args[next].kind != FormatArg::Int)
                    formatError(format);
                // A negative one is none, as a literal cannot be.
                value = int(std::clamp<int64_t>(args[next++].i, -1, kMostWidth));
                ++i;
                return true;
            }
            if (i >= n || !format.at(i).isDigit())
                return false;
            value = 0;
            while (i < n && format.at(i).isDigit()) {
                // Capping at each step, not at the end, keeps the product within int however many
                // digits are written.
                value = std::min(value * 10 + format.at(i).digitValue(), kMostWidth);
                ++i;
            }
            return true;
        };
        // An argument index: digits and a colon.
        int digitsEnd = i;
        // Looks ahead without moving i, since only the colon tells an index from a width: "%1:d"
        // against "%10d".
        while (digitsEnd < n && format.at(digitsEnd).isDigit())
            ++digitsEnd;
        if (digitsEnd > i && digitsEnd < n && format.at(digitsEnd) == QLatin1Char(':')) {
            // Later placeholders carry on from here, so "%1:s %s" takes arguments 1 and 2, counted
            // from 0.
            next = size_t(format.mid(i, digitsEnd - i).toInt());
            i = digitsEnd + 1;
        }
        bool left = false;
        if (i < n && format.at(i) == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = -1, prec = -1;
        readNumber(width);
        if (i < n && format.at(i) == QLatin1Char('.')) {
            ++i;
            // A point without a number means precision 0, which differs from no point at all: that
            // leaves -1 and so the default of the type.
            if (!readNumber(prec))
                prec = 0;
        }
        if (i >= n || next >= args.size())
            formatError(format);
        const FormatArg &a = args[next++];
        const QChar type = format.at(i).toLower();
        const bool isInt = a.kind == FormatArg::Int || a.kind == FormatArg::Int64;
        QString text;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            if (!isInt)
                formatError(format);
            int64_t v = a.i;
            // An Int is taken as 32 bits wide, so -1 shows as 4294967295. A negative Int64 keeps
            // its minus.
            if (type == QLatin1Char('u') && a.kind == FormatArg::Int && v < 0)
                v += int64_t(1) << 32;
            // Negating the smallest int64 would overflow. Adding 1 first and giving it back as
            // unsigned yields 9223372036854775808 for it.
            QString digits = QString::number(v < 0 ? -(v + 1) + uint64_t(1) : uint64_t(v));
            if (prec > 0)
                digits = digits.rightJustified(prec, QLatin1Char('0'));
            // The precision counts digits only, so the sign comes on top: -5 with "%.3d" gives
            // -005.
            text = (v < 0 ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'x': {
            if (!isInt)
                formatError(format);
            // The width of the argument decides the digits of a negative number: -1 is FFFFFFFF as
            // Int and sixteen F as Int64.
            const uint64_t v = a.kind == FormatArg::Int ? uint64_t(uint32_t(int32_t(a.i))) : uint64_t(a.i);
            text = QString::number(v, 16).toUpper();
            if (prec > 0)
                text = text.rightJustified(prec, QLatin1Char('0'));
            break;
        }
        case 'p':
            if (a.kind != FormatArg::Pointer && !isInt)
                formatError(format);
            text = QString::number(uint64_t(a.i), 16).toUpper().rightJustified(16, QLatin1Char('0'));
            break;
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            if (a.kind != FormatArg::Float)
                formatError(format);
            // A precision below 2 counts as 2 for the e and g forms.
            if (type == QLatin1Char('e'))
                text = scientific(a.d, prec < 0 ? 17 : std::max(prec, 2), 3, true);
            else if (type == QLatin1Char('f'))
                text = fixed(a.d, prec < 0 ? 2 : prec, false);
            else if (type == QLatin1Char('n'))
                text = fixed(a.d, prec < 0 ? 2 : prec, true);
            else if (type == QLatin1Char('g'))
                text = general(a.d, prec < 0 ? -1 : std::max(prec, 2));
            else {
                // The minus is set by hand in front of the amount and the currency sign goes last,
                // as in -1,234.50$ with comma and point as separators.
                const QString amount = fixed(std::fabs(a.d), prec < 0 ? 2 : prec, true);
                text = a.d < 0 ? QStringLiteral("-") + amount + QLatin1Char('$') : amount + QLatin1Char('$');
            }
            break;
        }
        case 's':
            if (a.kind != FormatArg::String)
                formatError(format);
            // For strings the precision is the greatest length: "%.3s" makes "rep" of "report".
            text = prec >= 0 ? a.s.left(prec) : a.s;
            break;
        default: formatError(format);
        }
        // Width only pads with blanks; a longer text is never cut by it.
        if (width > text.size())
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        add(text);
    }
    return out;
}

// ---- text to numbers and dates ----

std::optional<double> textToFloat(const QString &text)
{
    const QChar dec = formatSettings().decimalSeparator;
    QString s;
    bool digits = false, point = false, exponent = false, expDigits = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            (exponent ? expDigits : digits) = true;
            // A sign may stand only at the very start or directly after the exponent mark, so
            // "1-2" is refused.
            s += c;
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && (i == 0 || (exponent && s.endsWith(QLatin1Char('e'))))) {
            s += c;
        } else if ((c == dec || c == QLatin1Char('.')) && !point && !exponent) {
            point = true;
            s += QLatin1Char('.');
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && digits && !exponent) {
            exponent = true;
            s += QLatin1Char('e');
        } else {
            return std::nullopt;
        }
    }
    // A lone sign or point is no number, nor is an exponent mark without digits after it.
    if (!digits || (exponent && !expDigits))
        return std::nullopt;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Accepts blanks in front, a sign, and "$" or "0x" for hexadecimal, in that order, so "-$1F" is
// -31. Blanks after the number make it fail.
std::optional<int64_t> textToInt64(const QString &text)
{
    QString s = text;
    while (!s.isEmpty() && s.at(0).unicode() <= ' ')
        s.remove(0, 1);
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.at(0) == QLatin1Char('-');
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty())
        return std::nullopt;
    // Checked by hand because the sign and prefix are already off; a second sign or a blank that
    // the Qt conversion might take must not get through.
    for (const QChar c : s)
        if (c.unicode() >= 128 || !(base == 16 ? std::isxdigit(c.unicode()) : std::isdigit(c.unicode())))
            return std::nullopt;
    bool ok = false;
    if (base == 16) {
        // Read as unsigned so that all 64 bits can be written: "$FFFFFFFFFFFFFFFF" gives -1.
        const uint64_t u = s.toULongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        return negative ? -int64_t(u) : int64_t(u);
    }
    // The sign is put back before converting, since the smallest int64 has no positive counterpart
    // that would fit.
    const qlonglong v = (negative ? QStringLiteral("-") + s : s).toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return int64_t(v);
}

// 2000 and 2024 are leap years, 1900 is not.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

// The range test comes first, so encodeDateTime gets existing days only; 29 February passes in
// leap years alone.
std::optional<double> tryEncodeDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    return encodeDateTime(year, month, day);
}

// Gives a fraction of a day from 0 up to but not including 1: 6:00 is 0.25. 24:00 is refused
// because it belongs to the next day.
std::optional<double> tryEncodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 || msec < 0 || msec >= 1000)
        return std::nullopt;
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
}

// Day 0 gives (0 + 13) % 7 + 1 = 7, Saturday, and day 1 gives 1, Sunday. The extra 7 keeps the sum
// positive for days before the start, where % yields a negative remainder.
int dayOfWeek(double dateTime)
{
    const int64_t days = int64_t(std::floor(dateTime));
    // 30.12.1899 was a Saturday.
    return int(((days % 7) + 7 + 6) % 7) + 1;
}

namespace {

// Reads whole numbers between separators, with blanks around each allowed. At the first bad piece,
// an empty one included, ok turns false and the list holds only what came before, so callers must
// look at ok first.
std::vector<int> numbersOf(const QString &text, QChar separator, bool &ok)
{
    std::vector<int> out;
    ok = true;
    const QStringList parts = text.trimmed().split(separator);
    for (const QString &p : parts) {
        bool good = false;
        const int v = p.trimmed().toInt(&good);
        // toInt would take a sign, but parts of a date or time have none.
        if (!good || p.trimmed().startsWith(QLatin1Char('-')) || p.trimmed().startsWith(QLatin1Char('+'))) {
            ok = false;
            return out;
        }
        out.push_back(v);
    }
    return out;
}

} // namespace

// Takes two or three numbers in the order of the short date format. Whether the day exists is left
// to tryEncodeDate at the end.
std::optional<double> textToDate(const QString &text)
{
    const FormatSettings &fs = formatSettings();
    bool ok = false;
    std::vector<int> n = numbersOf(text, fs.dateSeparator, ok);
    if (!ok || n.size() < 2 || n.size() > 3)
        return std::nullopt;
    // The order of day, month and year follows the short date format.
    QString order;
    for (const QChar c : fs.shortDateFormat.toUpper())
        if ((c == QLatin1Char('D') || c == QLatin1Char('M') || c == QLatin1Char('Y')) && !order.contains(c))
            order += c;
    // A format that lacks one of the three parts gives no usable order, so day, month, year is
    // assumed.
    if (order.size() != 3)
        order = QStringLiteral("DMY");
    int y = QDate::currentDate().year(), m = 0, d = 0;
    // Two numbers are day and month in the current year. Removing the year keeps order as long as
    // n, which the indexing below relies on.
    if (n.size() == 2)
        order.remove(QLatin1Char('Y'));
    for (int i = 0; i < order.size(); ++i) {
        if (order.at(i) == QLatin1Char('D'))
            d = n[size_t(i)];
        else if (order.at(i) == QLatin1Char('M'))
            m = n[size_t(i)];
        else {
            y = n[size_t(i)];
            // Years written with one or two digits get a century: 49 becomes 2049 and 50 becomes
            // 1950. The written length is looked at as well, so "0024" stays the year 24.
            if (y < 100 && text.trimmed().split(fs.dateSeparator).at(i).trimmed().size() <= 2)
                y += y < 50 ? 2000 : 1900;
        }
    }
    return tryEncodeDate(y, m, d);
}

std::optional<double> textToTime(const QString &text)
{
    QString s = text.trimmed();
    // -1 for no mark, 0 for AM, 1 for PM.
    int pm = -1;
    if (s.endsWith(QLatin1String("AM"), Qt::CaseInsensitive) || s.endsWith(QLatin1String("PM"), Qt::CaseInsensitive)) {
        pm = s.endsWith(QLatin1String("PM"), Qt::CaseInsensitive) ? 1 : 0;
        s.chop(2);
        s = s.trimmed();
    }
    int msec = 0;
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        bool good = false;
        // What follows the point is read as a count of milliseconds, so ".250" is 250.
        // tryEncodeTime refuses 1000 and more.
        msec = s.mid(dot + 1).toInt(&good);
        if (!good)
            return std::nullopt;
        s.truncate(dot);
    }
    bool ok = false;
    const std::vector<int> n = numbersOf(s, formatSettings().timeSeparator, ok);
    if (!ok || n.empty() || n.size() > 3)
        return std::nullopt;
    int h = n[0];
    if (pm >= 0) {
        if (h < 1 || h > 12)
            return std::nullopt;
        // 12 counts as 0 before the half day is added: 12 AM is hour 0, 12 PM is 12 and 1 PM is
        // 13.
        h = h % 12 + (pm ? 12 : 0);
    }
    // Minutes and seconds that were not written count as 0, so a lone hour is enough.
    return tryEncodeTime(h, n.size() > 1 ? n[1] : 0, n.size() > 2 ? n[2] : 0, msec);
}

// The first blank parts the date from the time; later blanks stay with the time, so "8:15 PM" can
// follow the date.
std::optional<double> textToDateTime(const QString &text)
{
    const QString s = text.trimmed();
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        // A single piece is a time only if it has the time separator and lacks the date separator.
        // It then has day 0 as its date.
        if (s.contains(formatSettings().timeSeparator) && !s.contains(formatSettings().dateSeparator))
            return textToTime(s);
        return textToDate(s);
    }
    const auto date = textToDate(s.left(blank));
    const auto time = textToTime(s.mid(blank + 1));
    if (!date || !time)
        return std::nullopt;
    // Whole days and the fraction of a day simply add up.
    return *date + *time;
}

} // namespace tarmin
