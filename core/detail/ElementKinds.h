#pragma once

#include "core/base/IPtr.h"

#include <concepts>
#include <type_traits>

class ConstString;

// How the element functors see an element: a pointer (plain or IPtr) to an object, a pointer to
// zero-terminated text, a text object, or a plain value.
namespace Core::detail {

template <typename T> struct PointerTraits {
    static constexpr bool isPointer = false;
};
template <typename T> struct PointerTraits<T*> {
    static constexpr bool isPointer = true;
    using Pointee = std::remove_cv_t<T>;
    static T* raw(T* pointer) { return pointer; }
};
template <typename T> struct PointerTraits<IPtr<T>> {
    static constexpr bool isPointer = true;
    using Pointee = std::remove_cv_t<T>;
    static T* raw(const IPtr<T>& pointer) { return pointer.get(); }
};

template <typename T>
concept PointerLike = PointerTraits<T>::isPointer;

template <typename T> using PointeeOf = typename PointerTraits<T>::Pointee;

// C text: compared and hashed as the text, never as its first character.
template <typename T>
concept TextPointer
    = std::is_pointer_v<T> &&(std::is_same_v<PointeeOf<T>, char> || std::is_same_v<PointeeOf<T>, char16_t>);

template <typename T>
concept Text = std::derived_from<T, ConstString>;

template <PointerLike T> auto* rawPointer(const T& pointer)
{
    return PointerTraits<T>::raw(pointer);
}

} // namespace Core::detail
