/*
 * Converts the device's time stamp between its eight bytes, a date value and display text.
 * Decoding copies the fields unchecked, so a stamp may hold an impossible date; only the
 * conversion to a date value tests for that, while the text functions print the numbers as they
 * are.
 */
#include "app/core/timestamp.h"

#include "blocks/nodes.h"
#include "common/bytes.h"
#include "common/datetime.h"


namespace tarmin {

namespace {

// The width is a minimum: 7 becomes "07", but a three-digit value is printed whole.
QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
QString four(int v) { return QStringLiteral("%1").arg(v, 4, 10, QLatin1Char('0')); }

} // namespace

DeviceTimeStamp DeviceTimeStamp::decode(const uint8_t *b)
{
    DeviceTimeStamp s;
    s.msec = getLe16(b);
    s.second = b[2];
    s.minute = b[3];
    s.hour = b[4];
    s.day = b[5];
    s.month = b[6];
    s.year = b[7];
    return s;
}

void DeviceTimeStamp::encode(uint8_t *b) const
{
    // Low byte first, mirroring the decoder: 500 ms is 0x01F4, stored as F4 01.
    b[0] = uint8_t(msec & 0xFF);
    b[1] = uint8_t(msec >> 8);
    b[2] = second;
    b[3] = minute;
    b[4] = hour;
    b[5] = day;
    b[6] = month;
    b[7] = year;
}

bool DeviceTimeStamp::isZero() const
{
    return msec == 0 && second == 0 && minute == 0 && hour == 0 && day == 0 && month == 0 && year == 0;
}

bool DeviceTimeStamp::toDateValue(double &value) const
{
    // QDate checks only the date, so the time fields are tested here. `value` is written only on
    // success, and an all-zero stamp fails because day 0 and month 0 are no date.
    if (hour > 23 || minute > 59 || second > 59 || msec > 999)
        return false;
    const QDate date(2000 + year, month, day);
    if (!date.isValid())
        return false;
    value = encodeDateTime(date.year(), month, day, hour, minute, second, msec);
    return true;
}

DeviceTimeStamp DeviceTimeStamp::fromPicked(const QTime &time, const QDate &date)
{
    DeviceTimeStamp s;
    s.msec = 0;
    s.second = uint8_t(time.second());
    s.minute = uint8_t(time.minute());
    s.hour = uint8_t(time.hour());
    s.day = uint8_t(date.day());
    s.month = uint8_t(date.month());
    // 2024 is stored as 24, while 1999 wraps from -1 to 255 and would read back as 2255.
    s.year = uint8_t((date.year() - 2000) & 0xFF);
    return s;
}

QString longMonthName(int month)
{
    static const char16_t *const names[12] = {u"Январь", u"Февраль", u"Март",     u"Апрель",
                                              u"Май",    u"Июнь",    u"Июль",     u"Август",
                                              u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
    // Keeps the table index within 0..11, since the month may come straight from a decoded byte.
    if (month < 1 || month > 12)
        return QString();
    return QString::fromUtf16(names[month - 1]);
}

QString clockText(const DeviceTimeStamp &s)
{
    return QStringLiteral("Время: ") + two(s.hour) + u':' + two(s.minute) + u':' + two(s.second) + u':' +
           four(s.msec) + QStringLiteral("\tДата: ") + longMonthName(s.month) + QStringLiteral(", ") + two(s.day) +
           QStringLiteral(" 20") + two(s.year);
}

QString headerStampText(const QString &prefix, const DeviceTimeStamp &s)
{
    if (s.isZero())
        return prefix + noDataText();
    return prefix + two(s.day) + u'.' + two(s.month) + QStringLiteral(".20") + two(s.year) + u' ' + two(s.hour) +
           u':' + two(s.minute) + u':' + two(s.second) + u':' + four(s.msec);
}

} // namespace tarmin
