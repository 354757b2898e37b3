#pragma once
// dynamic_cast for the casts asked of every object of a page (thousands, of a few classes): the
// answer depends only on the object's class and on where the pointer sits in the object, so it
// is worked out once for both and then only applied. A plain cast walks the class tree and
// compares type names at each step, which showed in every page written, rebuilt and drawn.
#include <cstddef>
#include <typeinfo>
#include <vector>

namespace tarmin {

template <class To, class From>
To *ClassCast(From *Object)
{
    if (!Object)
        return nullptr;
    struct Known {
        const std::type_info *type;
        std::ptrdiff_t from;  // where Object sits in the whole object
        std::ptrdiff_t to;    // where the result sits, when there is one
        bool found;
    };
    thread_local std::vector<Known> known;
    const std::type_info *type = &typeid(*Object);
    auto *whole = static_cast<char *>(const_cast<void *>(dynamic_cast<const void *>(Object)));
    const std::ptrdiff_t from = reinterpret_cast<const char *>(Object) - whole;
    for (const Known &k : known)
        if (k.type == type && k.from == from)
            return k.found ? reinterpret_cast<To *>(whole + k.to) : nullptr;
    To *cast = dynamic_cast<To *>(Object);
    known.push_back({type, from, cast ? reinterpret_cast<const char *>(cast) - whole : 0, cast != nullptr});
    return cast;
}

} // namespace tarmin
