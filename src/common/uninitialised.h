#pragma once
// A byte buffer whose growth leaves the new bytes as they are: a decoder writes every byte, so
// clearing tens of megabytes first would only cost time.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tarmin {

template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U> &) noexcept
    {
    }
    template <class U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... A>
    void construct(U *p, A &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<A>(args)...);
    }
};

using UninitialisedBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

} // namespace tarmin
