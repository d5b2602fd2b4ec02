#pragma once

#include "core/detail/ElementKinds.h"

#include <string_view>

namespace Core {

// Equality of element values: pointers (plain or IPtr) compare the objects they point to (two
// nulls are equal, null and an object are not), C text pointers compare the texts, texts compare
// case-sensitively, anything else with ==. For identity use IsEqualInstance.
template <typename T> struct IsEqual {
    [[nodiscard]] bool operator()(const T& first, const T& second) const
    {
        if constexpr (detail::TextPointer<T>) {
            if (!first || !second)
                return first == second;
            return std::basic_string_view(first) == std::basic_string_view(second);
        } else if constexpr (detail::PointerLike<T>) {
            const auto* firstObject = detail::rawPointer(first);
            const auto* secondObject = detail::rawPointer(second);
            if (!firstObject || !secondObject)
                return firstObject == secondObject;
            return IsEqual<detail::PointeeOf<T>> {}(*firstObject, *secondObject);
        } else if constexpr (detail::Text<T>) {
            return first.compare(second) == 0;
        } else {
            return first == second;
        }
    }
};

} // namespace Core
