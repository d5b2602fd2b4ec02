#pragma once

#include "core/detail/ElementKinds.h"

#include <string_view>

namespace Core {

// Ordering of element values: pointers (plain or IPtr) order the objects they point to, with null
// first; C text pointers order the texts by unsigned code units; texts compare case-sensitively;
// anything else with < (an FUID by its 16 bytes as unsigned values). For address order use
// IsLessInstance.
template <typename T> struct IsLess {
    [[nodiscard]] bool operator()(const T& first, const T& second) const
    {
        if constexpr (detail::TextPointer<T>) {
            if (!first || !second)
                return !first && second;
            return std::basic_string_view(first) < std::basic_string_view(second);
        } else if constexpr (detail::PointerLike<T>) {
            const auto* firstObject = detail::rawPointer(first);
            const auto* secondObject = detail::rawPointer(second);
            if (!firstObject || !secondObject)
                return !firstObject && secondObject;
            return IsLess<detail::PointeeOf<T>> {}(*firstObject, *secondObject);
        } else if constexpr (detail::Text<T>) {
            return first.compare(second) < 0;
        } else {
            return first < second;
        }
    }
};

} // namespace Core
