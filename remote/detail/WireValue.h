#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "objects/CmObject.h"
#include "objects/CmVariant.h"

#include <cstdint>
#include <type_traits>

// How each kind of method parameter and result travels in a CmVariant: integers and bools as
// type 1, floating point as type 4, library objects as type 2 (the object itself, neither owned
// nor referenced by the argument), interface pointers through CmVariant::setObject, and out or
// in/out values (a pointer to a number) as their current value, marked by-reference.
namespace Remote::detail {

template <typename T>
concept Number = std::is_arithmetic_v<T>;

template <typename T>
concept LibraryObjectPointer
    = std::is_pointer_v<T> && std::is_base_of_v<CmObject, std::remove_cv_t<std::remove_pointer_t<T>>>;

template <typename T>
concept InterfacePointer = std::is_pointer_v<T> && !LibraryObjectPointer<
                               T> && std::is_base_of_v<FUnknown, std::remove_cv_t<std::remove_pointer_t<T>>>;

template <typename T>
concept OutNumber = std::is_pointer_v<T> && Number<std::remove_cv_t<std::remove_pointer_t<T>>>;

template <typename T> using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;

// A number into a new value.
template <Number T> IPtr<CmVariant> numberValue(T value)
{
    auto variant = makeObject<CmVariant>();
    if constexpr (std::is_floating_point_v<T>)
        variant->setFloat(static_cast<double>(value));
    else if constexpr (std::is_same_v<T, bool>)
        variant->setBool(value);
    else
        variant->setInt(static_cast<std::int64_t>(value));
    return variant;
}

template <Number T> T numberOf(const CmVariant& value)
{
    if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(value.getFloat());
    else if constexpr (std::is_same_v<T, bool>)
        return value.getInt() != 0;
    else
        return static_cast<T>(value.getInt());
}

// The interface J of the value's object, with the query's reference for the caller; null when the
// value holds no object or the object does not answer J.
template <typename J> J* queryValue(const CmVariant& value)
{
    CmObject* object = value.getObject();
    if (!object)
        return nullptr;
    void* answered = nullptr;
    if (object->queryInterface(J::iid, &answered) != kResultOk)
        return nullptr;
    return static_cast<J*>(answered);
}

// A result object with the callee's reference into the value, which then owns it. An interface
// whose object is no library object is wrapped; the wrapper holds its own reference.
inline void storeOwnedUnknown(CmVariant& value, FUnknown* unknown)
{
    if (!unknown) {
        value.setObject(nullptr);
        return;
    }
    value.setObject(unknown);
    if (castObject<CmObject>(unknown))
        value.setOwned(true);
    else
        unknown->release();
}

} // namespace Remote::detail
