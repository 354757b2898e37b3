#pragma once
// Gives a variable a value for the length of a scope and puts the old one back on the way out,
// also when an exception leaves the scope: re-entrant operations see the state they started in.
#include <utility>

namespace tarmin {

template <class T>
class ScopedValue {
public:
    ScopedValue(T &Target, T Value) : target_(Target), saved_(std::exchange(Target, std::move(Value))) {}
    ~ScopedValue() { target_ = std::move(saved_); }
    ScopedValue(const ScopedValue &) = delete;
    ScopedValue &operator=(const ScopedValue &) = delete;

private:
    T &target_;
    T saved_;
};

} // namespace tarmin
