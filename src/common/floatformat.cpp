#include "common/floatformat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tarmin {

QString floatToStr(double value, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("Nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    // buf: [-]d.ddddddddddddddde[+-]xx
    const char *p = buf;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    QString digits;
    while (*p && *p != 'e') {
        if (*p != '.')
            digits += QLatin1Char(*p);
        ++p;
    }
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString out;
    if (negative)
        out += QLatin1Char('-');
    if (exponent >= 15 || exponent < -5) {
        out += digits.at(0);
        if (digits.size() > 1) {
            out += decimalSeparator;
            out += digits.mid(1);
        }
        out += QLatin1Char('E');
        out += QString::number(exponent);
    } else if (exponent < 0) {
        out += QLatin1Char('0');
        out += decimalSeparator;
        out += QString(-exponent - 1, QLatin1Char('0'));
        out += digits;
    } else {
        const int intDigits = exponent + 1;
        if (digits.size() <= intDigits) {
            out += digits;
            out += QString(intDigits - digits.size(), QLatin1Char('0'));
        } else {
            out += digits.left(intDigits);
            out += decimalSeparator;
            out += digits.mid(intDigits);
        }
    }
    return out;
}

std::optional<double> parseFloat(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    QByteArray buf;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        buf += char(text.at(i++).unicode());
    int mantissaDigits = 0;
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        buf += char(text.at(i++).unicode());
        ++mantissaDigits;
    }
    if (i < n && (text.at(i) == QLatin1Char('.') || text.at(i) == QLatin1Char(','))) {
        buf += '.';
        ++i;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
            buf += char(text.at(i++).unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        buf += 'e';
        ++i;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
            buf += char(text.at(i++).unicode());
        int expDigits = 0;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
            buf += char(text.at(i++).unicode());
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    return std::strtod(buf.constData(), nullptr);
}

} // namespace tarmin
