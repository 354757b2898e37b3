#pragma once
// A part most owners leave as it was made: made on its first change, and read until then as
// one default shared by all owners, so that an owner that never changes it (most objects of
// a large template) pays only a pointer for it.
#include <memory>
#include <type_traits>

namespace tarmin {

// A part whose default is made at compile time (plain numbers), which then needs no guard of
// its first use on every read.
template <class T>
concept ConstantDefault = requires { typename std::integral_constant<bool, (T(), true)>; };

template <class T>
class OnDemand {
public:
    OnDemand() = default;
    OnDemand(const OnDemand &) = delete;
    OnDemand &operator=(const OnDemand &) = delete;

    // For change: made now when absent. The part is the owner's own: a const owner still hands
    // it out for change, as a pointer member would.
    T *get() const
    {
        if (!value_) [[unlikely]]
            make();
        return value_.get();
    }
    // The same, with Tie run once on the part just made: a part that tells its owner of changes
    // learns the owner here, which the shared default never does.
    template <class Tie>
    T *get(Tie tie) const
    {
        if (!value_) [[unlikely]] {
            make();
            tie(*value_);
        }
        return value_.get();
    }
    T *operator->() const { return get(); }
    // For reading only: the part, or the shared default while it is not made.
    const T &read() const { return value_ ? *value_ : defaults(); }
    bool made() const { return value_ != nullptr; }

private:
    // Out of line, so that the check every access makes stays small enough to inline.
    [[gnu::noinline]] void make() const { value_ = std::make_unique<T>(); }
    static const T &defaults()
    {
        if constexpr (ConstantDefault<T>) {
            static constexpr T value{};
            return value;
        } else {
            static const T value;
            return value;
        }
    }
    mutable std::unique_ptr<T> value_;
};

} // namespace tarmin
