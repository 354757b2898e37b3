#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace tarmin::report {

// A set over an enumeration of up to 128 values that can be built at compile time, so that the
// name tables stay constant data.
template <typename E>
class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> values)
    {
        for (E v : values)
            Include(v);
    }
    constexpr void Include(E v)
    {
        const unsigned i = unsigned(v);
        (i < 64 ? lo_ : hi_) |= uint64_t(1) << (i % 64);
    }
    constexpr void Exclude(E v)
    {
        const unsigned i = unsigned(v);
        (i < 64 ? lo_ : hi_) &= ~(uint64_t(1) << (i % 64));
    }
    constexpr bool Contains(E v) const
    {
        const unsigned i = unsigned(v);
        return ((i < 64 ? lo_ : hi_) >> (i % 64)) & 1u;
    }
    constexpr bool Empty() const { return lo_ == 0 && hi_ == 0; }
    constexpr TEnumSet operator|(const TEnumSet &o) const { return TEnumSet(lo_ | o.lo_, hi_ | o.hi_); }
    constexpr bool operator==(const TEnumSet &o) const = default;
    constexpr int Count() const { return __builtin_popcountll(lo_) + __builtin_popcountll(hi_); }

private:
    constexpr TEnumSet(uint64_t lo, uint64_t hi) : lo_(lo), hi_(hi) {}
    uint64_t lo_ = 0;
    uint64_t hi_ = 0;
};

} // namespace tarmin::report
