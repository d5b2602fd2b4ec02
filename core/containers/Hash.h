#pragma once

#include "core/detail/ElementKinds.h"

#include <cstddef>
#include <functional>
#include <string_view>

class ConstString;

namespace Core {

// A text's hash, the same for an 8-bit text and its 16-bit form in the system code page, so it
// agrees with IsEqual over texts of either width.
[[nodiscard]] std::size_t hashText(const ConstString& text);

// Hash of element values, agreeing with IsEqual: pointers (plain or IPtr) hash the object they
// point to (null: 0), C text pointers and texts hash the text, anything else uses std::hash.
template <typename T> struct Hash {
    [[nodiscard]] std::size_t operator()(const T& value) const
    {
        if constexpr (detail::TextPointer<T>) {
            return value ? std::hash<std::basic_string_view<detail::PointeeOf<T>>> {}(value) : 0;
        } else if constexpr (detail::PointerLike<T>) {
            const auto* object = detail::rawPointer(value);
            return object ? Hash<detail::PointeeOf<T>> {}(*object) : 0;
        } else if constexpr (detail::Text<T>) {
            return hashText(value);
        } else {
            return std::hash<T> {}(value);
        }
    }
};

} // namespace Core
