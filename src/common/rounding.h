#pragma once
#include <cmath>
#include <cstdint>

namespace tarmin {

// "Round": to the nearest integer, ties to even (the default rounding mode of the FPU).
inline double roundHalfEven(double v) { return std::nearbyint(v); }
inline int64_t roundToInt64(double v) { return int64_t(std::nearbyint(v)); }
// "Trunc": drops the fraction.
inline int64_t truncToInt64(double v) { return int64_t(std::trunc(v)); }

} // namespace tarmin
