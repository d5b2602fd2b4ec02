#pragma once

#include "core/base/IPtr.h"

#include <cstdint>

namespace TestSupport {

// The object's current reference count, read without changing it.
template <typename T> std::uint32_t countOf(T* object)
{
    object->addRef();
    return object->release();
}

template <typename T> std::uint32_t countOf(const IPtr<T>& object)
{
    return countOf(object.get());
}

} // namespace TestSupport
