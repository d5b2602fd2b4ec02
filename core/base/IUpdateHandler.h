#pragma once

#include "core/base/FUnknown.h"

#include <atomic>

class IDependent;

// The registry of dependents and the delivery of change messages (the update handler's interface,
// also handed to the host). Objects are identified by their FUnknown identity, so any interface
// pointer of an object reaches the same dependents. No references are held on objects or
// dependents. Every operation may be called from any thread.
class IUpdateHandler : public FUnknown {
public:
    static constexpr FUID iid { 0xF5246D56, 0x86544D60, 0xB026AFB5, 0x7B697B37 };

    // kResultFalse when the dependent is null or the object has no identity.
    [[nodiscard]] virtual ResultCode addDependent(FUnknown* object, IDependent* dependent) = 0;
    // Either argument may be null, not both (kResultFalse).
    [[nodiscard]] virtual ResultCode removeDependent(FUnknown* object, IDependent* dependent) = 0;
    // Tells every dependent now, on the calling thread; kResultFalse when there were none.
    [[nodiscard]] virtual ResultCode triggerUpdates(FUnknown* object, std::int32_t message) = 0;
    // Queues the change once for the main thread's deferred delivery.
    [[nodiscard]] virtual ResultCode deferUpdates(FUnknown* object, std::int32_t message) = 0;

protected:
    ~IUpdateHandler() = default;
};

// The process's update handler, null until the first one is made. The update handler installs
// itself with compare_exchange (only when none is set) and withdraws itself the same way in its
// destructor; FObject routes its dependents and changes through it.
extern std::atomic<IUpdateHandler*> globalUpdateHandler;
