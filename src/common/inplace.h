#pragma once
// A part every owner has, kept inside the owner and used through a pointer as an owned one
// would be: made and freed with its owner, with no allocation of its own.
#include <utility>

namespace tarmin {

template <class T>
class InPlace {
public:
    template <class... Args>
    explicit InPlace(Args &&...args) : value_(std::forward<Args>(args)...)
    {
    }
    InPlace(const InPlace &) = delete;
    InPlace &operator=(const InPlace &) = delete;

    // The part is the owner's own: a const owner still hands it out for change, as a pointer
    // member would.
    T *get() const { return &value_; }
    T *operator->() const { return &value_; }
    T &operator*() const { return value_; }

private:
    mutable T value_;
};

} // namespace tarmin
