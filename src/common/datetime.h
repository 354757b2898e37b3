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

} // namespace tarmin
