#include "common/floatformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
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

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Saturating, so that an exponent of a thousand digits cannot overflow.
int addDigit(int value, QChar c)
{
    return value > 100000000 ? value : value * 10 + (c.unicode() - '0');
}

} // namespace

std::optional<double> parseFloat(const QString &text)
{
    // Read with from_chars, never strtod: the C library's conversion follows the process
    // locale, which the application object sets from the environment (',' under ru_RU).
    const qsizetype n = text.size();
    const QChar *s = text.constData();
    qsizetype i = 0;
    while (i < n && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t')))
        ++i;
    char small[128];
    std::string large;
    char *buf = small;
    if (n - i >= qsizetype(sizeof small)) {
        large.resize(size_t(n - i));
        buf = large.data();
    }
    size_t len = 0;
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        if (negative)
            buf[len++] = '-';
        ++i;
    }
    // The decimal exponent of the leading digit, to tell an overflow from an underflow.
    int mantissaDigits = 0;
    int leadingExponent = 0;
    bool seenNonZero = false;
    while (i < n && isAsciiDigit(s[i])) {
        if (s[i] != QLatin1Char('0') || seenNonZero) {
            seenNonZero = true;
            leadingExponent = std::min(leadingExponent + 1, 100000000);
        }
        buf[len++] = char(s[i++].unicode());
        ++mantissaDigits;
    }
    if (seenNonZero)
        --leadingExponent;
    if (i < n && (s[i] == QLatin1Char('.') || s[i] == QLatin1Char(','))) {
        buf[len++] = '.';
        ++i;
        while (i < n && isAsciiDigit(s[i])) {
            if (!seenNonZero) {
                --leadingExponent;
                seenNonZero = s[i] != QLatin1Char('0');
            }
            buf[len++] = char(s[i++].unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    int exponent = 0;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        buf[len++] = 'e';
        ++i;
        bool negativeExponent = false;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
            negativeExponent = s[i] == QLatin1Char('-');
            buf[len++] = char(s[i++].unicode());
        }
        int expDigits = 0;
        while (i < n && isAsciiDigit(s[i])) {
            exponent = addDigit(exponent, s[i]);
            buf[len++] = char(s[i++].unicode());
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    double value = 0;
    const std::from_chars_result r = std::from_chars(buf, buf + len, value);
    if (r.ec == std::errc::result_out_of_range) {
        // As the C library reports it: infinity past the largest double, zero below the smallest.
        const bool overflow = seenNonZero && leadingExponent + exponent > 0;
        value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -value : value;
    }
    if (r.ec != std::errc() || r.ptr != buf + len)
        return std::nullopt;
    return value;
}

} // namespace tarmin
