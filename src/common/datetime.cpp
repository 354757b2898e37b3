#include "common/datetime.h"

#include "common/formatsettings.h"

#include <QDate>
#include <cmath>

namespace tarmin {

static const QDate kEpoch(1899, 12, 30);

void decodeDateTime(double value, int &year, int &month, int &day, int &hour, int &minute, int &second, int &msec)
{
    double days = std::trunc(value);
    // Negative values keep the time of day as a positive fraction of the day they count back from.
    double frac = std::fabs(value - days);
    qint64 ms = qint64(std::nearbyint(frac * 86400000.0));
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
    return days >= 0 ? days + time : days - time;
}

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
    if (h || mi || s)
        out += QLatin1Char(' ') + formatWith(fs.longTimeFormat, y, mo, d, h, mi, s);
    return out;
}

} // namespace tarmin
