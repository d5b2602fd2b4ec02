#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>
#include <functional>

class FObject;
class IDependent;

// The update handler's records. Objects are kept by their FUnknown identity; no record holds a
// reference on an object or a dependent.
namespace Core::detail::Update {

// One dependent of one object, in the object's bucket. Ordered by the object's address, so that
// the dependents of one object lie together; equal when the objects are.
struct Dependency {
    FUnknown* object = nullptr;
    IDependent* dependent = nullptr;

    friend bool operator==(const Dependency& first, const Dependency& second) { return first.object == second.object; }
    friend bool operator<(const Dependency& first, const Dependency& second)
    {
        return std::less<FUnknown*> {}(first.object, second.object);
    }
};

// A change waiting for deferred delivery; equal when object and message are. asObject is the
// FObject behind the object (null when it is none), taken while the object was surely alive. The
// round is that of the deliveries that may take it: a change deferred while a round runs waits for
// the next one.
struct DeferedChange {
    FUnknown* object = nullptr;
    FObject* asObject = nullptr;
    std::int32_t message = 0;
    std::uint64_t round = 0;

    friend bool operator==(const DeferedChange& first, const DeferedChange& second)
    {
        return first.object == second.object && first.message == second.message;
    }
};

// A delivery under way: the dependents it walks (owned by the delivering call), which another
// removal clears to null so that they are not called any more.
struct UpdateData {
    FUnknown* object = nullptr;
    IDependent** dependents = nullptr;
    std::int32_t count = 0;
};

} // namespace Core::detail::Update
