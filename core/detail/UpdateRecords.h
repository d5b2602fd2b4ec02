#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>
#include <list>
#include <vector>

class FObject;
class IDependent;

// The update handler's records. Objects are kept by their FUnknown identity; no record holds a
// reference on an object or a dependent.
namespace Core::detail::Update {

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

// Where a queued change lies in the deferred queue, with its message, so that testing for a
// change reads no queue node.
struct QueuedChange {
    std::int32_t message = 0;
    std::list<DeferedChange>::iterator change;
};

// Everything the handler keeps of one object: its dependents in the order they were added (a pair
// added twice is there twice) and its queued deferred changes in queue order. Found by one lookup,
// it answers both "has it dependents?" and "is this change queued?". An object may have queued
// changes and no dependent left when a dependent was removed from every object at once.
struct ObjectRecord {
    std::vector<IDependent*> dependents;
    std::vector<QueuedChange> queued;
    // The object's FObject part, when the object answers for its identity with another interface
    // and has changes queued: the pointer its destructor cancels them with.
    FUnknown* objectPart = nullptr;

    [[nodiscard]] bool isUnused() const { return dependents.empty() && queued.empty(); }
};

// A delivery under way: the dependents it walks (owned by the delivering call), which another
// removal clears to null so that they are not called any more.
struct UpdateData {
    FUnknown* object = nullptr;
    IDependent** dependents = nullptr;
    std::int32_t count = 0;
};

} // namespace Core::detail::Update
