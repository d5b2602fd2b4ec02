#pragma once

#include "objects/CmObject.h"

namespace Attributes::detail {

// The object as a T when its type test (with base classes) says it is one; null otherwise. Asks
// the object itself, never an interface query, so a wrapper that forwards its queries still
// answers with its own class.
template <typename T> [[nodiscard]] T* asType(CmObject* object)
{
    return object && object->isTypeOf(T::kClassName, true) ? static_cast<T*>(object) : nullptr;
}

} // namespace Attributes::detail
