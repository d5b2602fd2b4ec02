#pragma once

#include "core/base/FUnknown.h"

// The deferred side of the update handler: cancelling and delivering queued changes. Objects are
// identified as by IUpdateHandler. Every operation may be called from any thread.
class IUpdateManager : public FUnknown {
public:
    static constexpr FUID iid { 0x030B780C, 0xD6E6418D, 0x8CE00BC2, 0x09C834D4 };

    // Drops every queued deferred change of the object; kResultFalse when it has no identity.
    [[nodiscard]] virtual ResultCode cancelUpdates(FUnknown* object) = 0;
    // Delivers the queued changes of one object, or of all objects when it is null.
    [[nodiscard]] virtual ResultCode triggerDeferredUpdates(FUnknown* object) = 0;

protected:
    ~IUpdateManager() = default;
};
