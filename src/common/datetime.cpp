/*
 * Converts day-count values to calendar fields and text and back. On the way out, decodeDateTime
 * splits the value and formatWith writes the fields by a pattern from the settings. On the way in,
 * splitFields cuts the text into numbers, parseDate or parseTime checks their ranges, and
 * encodeDateTime builds the value. Those parsers report bad text as nullopt, so strToDateTime can
 * try a second reading before anything is raised. The format settings are the shared state and are
 * read anew in each call, so a text reads back reliably only under the settings that wrote it.
 */
#include "common/datetime.h"

#include "common/exception.h"
#include "common/formatsettings.h"

#include <QStringList>
#include <optional>
#include <vector>

#include <QDate>
#include <cmath>

namespace tarmin {

static const QDate kEpoch(1899, 12, 30);

// The whole part picks the day and the size of the fraction gives the time, whatever the sign:
// -1.25 is 29.12.1899 06:00, and both 0.25 and -0.25 are 30.12.1899 06:00.
void decodeDateTime(double value, int &year, int &month, int &day, int &hour, int &minute, int &second, int &msec)
{
    double days = std::trunc(value);
    // Negative values keep the time of day as a positive fraction of the day they count back from.
    double frac = std::fabs(value - days);
    // Rounding to whole milliseconds absorbs the binary error of the fraction; cutting it off
    // could turn 12:00:01 into 12:00:00.999.
    qint64 ms = qint64(std::nearbyint(frac * 86400000.0));
    // Rounding can reach a full day, which would give hour 24. The carry goes away from zero, as
    // the value does: 1.9999999999 becomes day 2, -1.9999999999 day -2.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += value < 0 ? -1 : 1;
    }
    const QDate d = kEpoch.addDays(qint64(days));
    year = d.year();
    month = d.month();
    day = d.day();
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

double encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const double days = double(kEpoch.daysTo(QDate(year, month, day)));
    const double time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
    // Before the epoch the time is subtracted, the mirror of decodeDateTime: 29.12.1899 06:00 is
    // -1 - 0.25 = -1.25.
    return days >= 0 ? days + time : days - time;
}

// Works on runs of one repeated letter, ignoring case, so "dd" is one padded field and "d" an
// unpadded one. Here m is the month even within a time pattern; minutes are n. Other characters
// are copied as they stand.
static QString formatWith(const QString &format, int y, int mo, int d, int h, int mi, int s)
{
    QString out;
    const FormatSettings &fs = formatSettings();
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i).toLower();
        int run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == c)
            ++run;
        auto num = [&](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
        if (c == QLatin1Char('y'))
            out += run <= 2 ? num(y % 100, 2) : num(y, 4);
        else if (c == QLatin1Char('m'))
            out += run == 1 ? QString::number(mo) : num(mo, 2);
        else if (c == QLatin1Char('d'))
            out += run == 1 ? QString::number(d) : num(d, 2);
        else if (c == QLatin1Char('h'))
            out += run == 1 ? QString::number(h) : num(h, 2);
        else if (c == QLatin1Char('n'))
            out += run == 1 ? QString::number(mi) : num(mi, 2);
        else if (c == QLatin1Char('s'))
            out += run == 1 ? QString::number(s) : num(s, 2);
        else if (c == QLatin1Char('/'))
            out += QString(run, fs.dateSeparator);
        else if (c == QLatin1Char(':'))
            out += QString(run, fs.timeSeparator);
        else
            out += format.mid(i, run);
        i += run;
    }
    return out;
}

QString dateTimeToStr(double value)
{
    int y, mo, d, h, mi, s, ms;
    decodeDateTime(value, y, mo, d, h, mi, s, ms);
    const FormatSettings &fs = formatSettings();
    QString out = formatWith(fs.shortDateFormat, y, mo, d, h, mi, s);
    // Milliseconds don't count here: a value less than one second past midnight prints as a date
    // alone.
    if (h || mi || s)
        out += QLatin1Char(' ') + formatWith(fs.longTimeFormat, y, mo, d, h, mi, s);
    return out;
}


QString dateToStr(double value)
{
    int y, mo, d, h, mi, s, ms;
    decodeDateTime(value, y, mo, d, h, mi, s, ms);
    return formatWith(formatSettings().shortDateFormat, y, mo, d, h, mi, s);
}

QString timeToStr(double value)
{
    int y, mo, d, h, mi, s, ms;
    decodeDateTime(value, y, mo, d, h, mi, s, ms);
    return formatWith(formatSettings().longTimeFormat, y, mo, d, h, mi, s);
}

namespace {

// Four digits hold a full year and keep the sum in splitFields at 9999 or less, so it can't
// overflow.
constexpr int kMaxFieldDigits = 4;

// Unsigned decimal fields split by `separator`; nullopt when a field is empty, too long or
// not all digits, or when the count is outside [minFields, maxFields].
std::optional<std::vector<int>> splitFields(const QString &text, QChar separator, int minFields, int maxFields)
{
    const QStringList parts = text.trimmed().split(separator);
    if (parts.size() < minFields || parts.size() > maxFields)
        return std::nullopt;
    std::vector<int> fields;
    for (const QString &part : parts) {
        // split keeps empty parts, so "1..2" arrives as three parts and is refused here.
        if (part.isEmpty() || part.size() > kMaxFieldDigits)
            return std::nullopt;
        int v = 0;
        for (QChar c : part) {
            // Compared with ASCII digits because the subtraction below is right for these alone;
            // QChar::isDigit also accepts digits of other scripts. Signs and inner blanks fail
            // here too.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            v = v * 10 + (c.unicode() - '0');
        }
        fields.push_back(v);
    }
    return fields;
}

[[noreturn]] void notADate(const QString &text, const char *what)
{
    // The two-argument arg fills both places in one pass, so a "%2" inside the user's text stays
    // as typed.
    throw Exception(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)), QStringLiteral("EConvertError"));
}

std::optional<double> parseDate(const QString &text)
{
    const auto fields = splitFields(text, formatSettings().dateSeparator, 2, 3);
    if (!fields)
        return std::nullopt;
    // The order of day, month and year comes from the short date format's letters.
    QString order;
    // Keeps the first appearance of each letter: "yyyy-mm-dd" gives "ymd".
    for (QChar c : formatSettings().shortDateFormat.toLower())
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    int y = QDate::currentDate().year(), m = 0, d = 0;
    bool yearGiven = false;
    // Counts the fields used, not the letters: with order "ymd" and "3-5" the y is skipped and m
    // still takes field 0.
    int at = 0;
    for (QChar c : order) {
        if (c == QLatin1Char('y') && fields->size() == 2)
            continue; // a date without its year is in the current year
        const int v = fields->at(size_t(at++));
        if (c == QLatin1Char('d'))
            d = v;
        else if (c == QLatin1Char('m'))
            m = v;
        else {
            y = v;
            yearGiven = true;
        }
    }
    // 49 becomes 2049 and 50 becomes 1950.
    if (yearGiven && y < 100)
        y += y < 50 ? 2000 : 1900;
    // Must come before encoding: QDate::daysTo returns 0 for an invalid date, so 31.02 would pass
    // as the epoch.
    if (!QDate::isValid(y, m, d))
        return std::nullopt;
    return encodeDateTime(y, m, d);
}

std::optional<double> parseTime(const QString &text)
{
    const auto fields = splitFields(text, formatSettings().timeSeparator, 2, 3);
    if (!fields)
        return std::nullopt;
    const int h = fields->at(0), mi = fields->at(1), s = fields->size() == 3 ? fields->at(2) : 0;
    if (h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    // The epoch is day 0, so the result is the bare fraction: 06:00 gives 0.25.
    return encodeDateTime(1899, 12, 30, h, mi, s);
}

} // namespace

double strToDate(const QString &text)
{
    const auto v = parseDate(text);
    if (!v)
        notADate(text, "date");
    return *v;
}

double strToTime(const QString &text)
{
    const auto v = parseTime(text);
    if (!v)
        notADate(text, "time");
    return *v;
}

double strToDateTime(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    std::optional<double> v;
    if (blank < 0) {
        // The date goes first, so if both separators are the same, a text valid as either counts
        // as a date.
        v = parseDate(t);
        if (!v)
            v = parseTime(t);
    } else if (const auto date = parseDate(t.left(blank))) {
        // Further blanks before the time are trimmed by splitFields. If either half fails, v stays
        // empty and the whole text is refused.
        if (const auto time = parseTime(t.mid(blank + 1)))
            // Before the epoch the time of day counts away from zero, as encodeDateTime keeps it.
            v = *date >= 0 ? *date + *time : *date - *time;
    }
    if (!v)
        notADate(text, "date and time");
    return *v;
}

} // namespace tarmin
