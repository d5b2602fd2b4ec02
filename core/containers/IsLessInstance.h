#pragma once

#include "core/detail/ElementKinds.h"

#include <functional>

namespace Core {

// Ordering by address: a total order of pointers (plain or IPtr) that says nothing about the
// objects; null first.
template <typename T> struct IsLessInstance {
    static_assert(detail::PointerLike<T>, "address order needs pointer elements; order values with IsLess");

    [[nodiscard]] bool operator()(const T& first, const T& second) const
    {
        return std::less<const volatile void*> {}(detail::rawPointer(first), detail::rawPointer(second));
    }
};

} // namespace Core
