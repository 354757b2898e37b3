#pragma once
#include <QString>

namespace tarmin {

// Date values are days since 30.12.1899 with the time of day as the fraction (the scripts'
// and report engine's TDateTime).
void decodeDateTime(double value, int &year, int &month, int &day, int &hour, int &minute, int &second, int &msec);
double encodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0);

// The date in the short date format and, when the value has a time of day, a blank and the
// time in the long time format of the process-wide format settings.
QString dateTimeToStr(double value);
// The date part alone in the short date format; the time of day alone in the long time format.
QString dateToStr(double value);
QString timeToStr(double value);

// Texts back to values with the process-wide format settings: the date's day, month and year
// in the order of the short date format, split by the date separator (a year of one or two
// digits counts in the century window 1950..2049); the time as hours, minutes and optional
// seconds split by the time separator. strToDateTime takes a date, a time, or a date, blanks
// and a time. A text that is no such value raises EConvertError.
double strToDateTime(const QString &text);
double strToDate(const QString &text);
double strToTime(const QString &text);

} // namespace tarmin
