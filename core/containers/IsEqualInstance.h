#pragma once

#include "core/detail/ElementKinds.h"

namespace Core {

// Identity: two pointers (plain or IPtr) are equal when they point to the same object.
template <typename T> struct IsEqualInstance {
    static_assert(detail::PointerLike<T>, "identity needs pointer elements; compare values with IsEqual");

    [[nodiscard]] bool operator()(const T& first, const T& second) const
    {
        return detail::rawPointer(first) == detail::rawPointer(second);
    }
};

} // namespace Core
