/*
 * Turns doubles into text and back without consulting the process locale. Writing lets to_chars
 * round to 15 digits, then lays those digits out again in fixed or exponent form. Reading copies
 * the accepted characters into a plain ASCII buffer, checking the syntax on the way, and hands
 * that to from_chars; the decimal exponent tracked meanwhile settles results outside the range of
 * a double.
 */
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
    // Catches negative zero too, which would otherwise come out as "-0".
    if (value == 0)
        return QStringLiteral("0");
    // 15 significant digits, correctly rounded, whatever the process locale says.
    char sci[48];
    // Fourteen digits after the point plus the leading one make 15: 1234.5 becomes
    // "1.23450000000000e+03", which leaves digits "12345" and exponent 3 below.
    const std::to_chars_result r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
    const char *p = sci;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[20];
    int nd = 0;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits[nd++] = *p;
    int exponent = 0;
    // from_chars takes a minus but no plus, so a plus is stepped over.
    std::from_chars(p < r.ptr && (p[1] == '+') ? p + 2 : p + 1, r.ptr, exponent);
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;
    // The buffer holds single bytes, so a separator outside ASCII is written as '.' and exchanged
    // once the text is a QString.
    const char sep = char(decimalSeparator.unicode() < 0x80 ? decimalSeparator.unicode() : '.');
    char out[64];
    int n = 0;
    if (negative)
        out[n++] = '-';
    // The exponent is the one after rounding: 999999999999999.9 rounds up to exponent 15 and gives
    // "1E15".
    if (exponent >= 15 || exponent < -5) {
        out[n++] = digits[0];
        if (nd > 1) {
            out[n++] = sep;
            for (int i = 1; i < nd; ++i)
                out[n++] = digits[i];
        }
        out[n++] = 'E';
        n = int(std::to_chars(out + n, out + sizeof out, exponent).ptr - out);
    } else if (exponent < 0) {
        out[n++] = '0';
        out[n++] = sep;
        // Exponent -3 puts two zeros between the separator and the first digit: 0.0012.
        for (int i = 0; i < -exponent - 1; ++i)
            out[n++] = '0';
        for (int i = 0; i < nd; ++i)
            out[n++] = digits[i];
    } else {
        const int intDigits = exponent + 1;
        // Zeros trimmed earlier are put back here: 1200 has digits "12" and exponent 3, so two
        // zeros follow.
        for (int i = 0; i < intDigits; ++i)
            out[n++] = i < nd ? digits[i] : '0';
        if (nd > intDigits) {
            out[n++] = sep;
            for (int i = intDigits; i < nd; ++i)
                out[n++] = digits[i];
        }
    }
    QString text = QString::fromLatin1(out, n);
    if (decimalSeparator.unicode() >= 0x80)
        text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Saturating, so that an exponent of a thousand digits cannot overflow.
int addDigit(int value, QChar c)
{
    // The largest result is 1000000009, which still fits an int.
    return value > 100000000 ? value : value * 10 + (c.unicode() - '0');
}

} // namespace

std::optional<double> parseFloat(QStringView text)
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
    // Each remaining character adds at most one byte, so a buffer of the remaining length is
    // enough.
    if (n - i >= qsizetype(sizeof small)) {
        large.resize(size_t(n - i));
        buf = large.data();
    }
    size_t len = 0;
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        // A plus is dropped because from_chars refuses it.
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
    // The loop counted integer digits: "1234" gives 4, so its leading digit has exponent 3.
    if (seenNonZero)
        --leadingExponent;
    if (i < n && (s[i] == QLatin1Char('.') || s[i] == QLatin1Char(','))) {
        buf[len++] = '.';
        ++i;
        while (i < n && isAsciiDigit(s[i])) {
            if (!seenNonZero) {
                // Each place down to the first nonzero digit counts: "0.00123" ends at -3.
                --leadingExponent;
                seenNonZero = s[i] != QLatin1Char('0');
            }
            buf[len++] = char(s[i++].unicode());
            ++mantissaDigits;
        }
    }
    // "5." and ".5" pass; a lone separator does not, nor do "inf" and "nan".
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
    // from_chars leaves the value untouched here and does not tell which end was passed: "1e400"
    // sums to 400 and gives infinity, "0.001e-400" to -403 and gives zero.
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
