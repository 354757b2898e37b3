/*
 * Reads the text once from left to right, settling sign and base before the digits, and applies
 * the signed range only at the end because it depends on both.
 */
#include "common/strtoint.h"

namespace tarmin {

std::optional<int32_t> strToInt(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Nothing is left for digits: empty text, "-", "$" and "0x" all end here.
    if (i >= n)
        return std::nullopt;
    // Accumulate in 64 bits; the limits below stop it long before it could overflow.
    uint64_t value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + uint64_t(digit);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (hex) {
        const uint32_t bits = uint32_t(value);
        // The sign negates the 32-bit pattern, so "-$1" is -1 and "-$FFFFFFFF" is 1.
        return negative ? int32_t(0u - bits) : int32_t(bits);
    }
    if (negative) {
        // The negative side reaches one further, to -2147483648. Negating as unsigned avoids the
        // signed overflow that value would cause.
        if (value > 0x80000000ull)
            return std::nullopt;
        return int32_t(0u - uint32_t(value));
    }
    if (value > 0x7FFFFFFFull)
        return std::nullopt;
    return int32_t(value);
}

} // namespace tarmin
