#pragma once
#include <climits>
#include <cmath>
#include <cstdint>

namespace tarmin {

// "Round": to the nearest integer, ties to even (the default rounding mode of the FPU).
inline double roundHalfEven(double v) { return std::nearbyint(v); }
inline int64_t roundToInt64(double v) { return int64_t(std::nearbyint(v)); }
// "Trunc": drops the fraction.
inline int64_t truncToInt64(double v) { return int64_t(std::trunc(v)); }

// Geometry and colours come from templates unchecked (a width of 1e300, a NaN from a bad
// attribute); converting such a double to int is undefined behaviour, so these two are total:
// NaN gives 0 and values beyond the int range stop at its ends.
inline int clampToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}
inline int roundToInt(double v) { return clampToInt(std::nearbyint(v)); }
inline int truncToInt(double v) { return clampToInt(std::trunc(v)); }

// The platform's MulDiv: a * b / c over a 64-bit product, halves rounded away from zero,
// -1 when c is 0.
inline int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    int64_t p = int64_t(a) * int64_t(b);
    const bool negative = (p < 0) != (c < 0);
    const int64_t num = p < 0 ? -p : p;
    const int64_t den = c < 0 ? -int64_t(c) : int64_t(c);
    const int64_t q = (num + den / 2) / den;
    const int64_t r = negative ? -q : q;
    if (r > INT_MAX || r < INT_MIN)
        return -1;
    return int(r);
}

} // namespace tarmin
