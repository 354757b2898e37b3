#pragma once
#include <QChar>
#include <QString>
#include <optional>

namespace tarmin {

// Shortest general form with 15 significant digits: fixed notation for decimal exponents
// from -5 to 14, otherwise "1.5E20" / "1E-6"; trailing zeros dropped; "Nan", "+Inf", "-Inf".
// Files use it with '.'; the scripts' FloatToStr with the process-wide separator.
QString floatToStr(double value, QChar decimalSeparator = QLatin1Char('.'));

// Reads a decimal number: optional leading blanks, a sign, digits with one separator ('.'
// and ',' both accepted), an optional exponent; nothing may follow. Empty when it is no number.
std::optional<double> parseFloat(QStringView text);

} // namespace tarmin
