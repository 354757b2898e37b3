#pragma once
#include <QString>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace tarmin {

// The pattern languages of number, date and text formatting that scripts and report display
// formats use, following Free Pascal's SysUtils outputs with the process-wide format settings
// (decimal and thousand separators, short date and long time formats, day and month names).
// AM/PM texts, the short time format and the currency text are the English defaults.

// FormatFloat: sections "positive;negative;zero" of '0', '#', '.', ',', "E+0"/"E-0" and
// quoted literals. Rounds half away from zero on the 15-digit decimal form of the value.
QString formatFloat(const QString &format, double value);

// FormatDateTime: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes after h), yy yyyy,
// h hh n nn s ss z zzz, t tt c, am/pm a/p ampm, / and :, quoted literals.
QString formatDateTime(const QString &format, double dateTime);

// One argument of formatText.
struct FormatArg {
    enum Kind { Int, Int64, Float, String, Pointer };
    Kind kind = Int;
    int64_t i = 0;
    double d = 0;
    QString s;
};

// Format: %[index:][-][width][.precision]type with the types d u x e f g n m s p and "%%";
// '*' takes a width or precision from the arguments. Widths and precisions count as 100000 at
// most. A missing argument or one of the wrong kind raises EConvertError "Invalid argument
// index in format"; a text that would grow past maxLength characters raises EOutOfMemory
// "Out of memory".
QString formatText(const QString &format, const std::vector<FormatArg> &args,
                   qsizetype maxLength = std::numeric_limits<qsizetype>::max());

// Text to number and date conversions with the process-wide settings; empty when the text is
// not one. Floats take the decimal separator or '.', no blanks around.
std::optional<double> textToFloat(const QString &text);
std::optional<int64_t> textToInt64(const QString &text);
std::optional<double> textToDate(const QString &text);
std::optional<double> textToTime(const QString &text);
std::optional<double> textToDateTime(const QString &text);

// Date helpers of the scripts' calendar (days since 30.12.1899).
bool isLeapYear(int year);
int daysInMonth(int year, int month); // 0 for a month outside 1..12
// Empty for an invalid date or time.
std::optional<double> tryEncodeDate(int year, int month, int day);
std::optional<double> tryEncodeTime(int hour, int minute, int second, int msec);
// 1 for Sunday up to 7 for Saturday.
int dayOfWeek(double dateTime);

} // namespace tarmin
