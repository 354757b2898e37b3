#pragma once
// The control unit's 8-byte time stamp, as its clock, its log headers and every log record
// carry it: milliseconds (16-bit, low byte first), seconds, minutes, hours, day, month,
// year - 2000. Eight zero bytes mean "no time".
#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>

namespace tarmin {

constexpr int kTimeStampSize = 8;

struct DeviceTimeStamp {
    uint16_t msec = 0;
    uint8_t second = 0;
    uint8_t minute = 0;
    uint8_t hour = 0;
    uint8_t day = 0;
    uint8_t month = 0;
    uint8_t year = 0; // year - 2000

    // `bytes` must hold kTimeStampSize bytes.
    static DeviceTimeStamp decode(const uint8_t *bytes);
    void encode(uint8_t *bytes) const;
    bool isZero() const;
    // The stamp as a date value (days since 30.12.1899, time of day as the fraction), when
    // its date and time exist on the calendar and the clock.
    bool toDateValue(double &value) const;
    // Seconds, minutes and hours from a time, day, month and year from a date; milliseconds 0.
    // The year is kept modulo 256 after taking 2000 away, as the device stores it.
    static DeviceTimeStamp fromPicked(const QTime &time, const QDate &date);
};

// Month names as the clock dialog shows them; empty outside 1..12.
QString longMonthName(int month);

// "Время: hh:mm:ss:mmmm\tДата: <month>, dd 20yy" (the clock dialog's label).
QString clockText(const DeviceTimeStamp &stamp);

// prefix + "dd.mm.20yy hh:mm:ss:mmmm", or prefix + "Нет данных" for a zero stamp (log headers).
QString headerStampText(const QString &prefix, const DeviceTimeStamp &stamp);

} // namespace tarmin
