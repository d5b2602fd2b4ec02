#pragma once

#include "objects/IMessenger.h"

#include <cstdint>

// The process's messenger with delayed posts, for code that must not depend on the messenger's
// class: ask the messenger the class registry gives for the IMessenger ID for this interface.
//
// Threads: every operation from any thread.
class IMessenger2 : public IMessenger {
public:
    static constexpr FUID iid { 0x8E653962, 0xF9584B77, 0xB6DE684F, 0x5D66980F };

    // What a post does when the target already has a message of the same ID waiting for a later
    // pass (a message due in the running pass does not count).
    enum class Duplicates : std::int32_t { Allowed, Dropped };

    // As IMessenger::post (the caller's reference is taken over for a message made through the
    // IMessage2 class ID), delivered in the (delayPasses + 1)-th delivery pass from now. A dropped
    // duplicate is released.
    virtual void postDelayed(CmObject* target, IMessage* message, Duplicates duplicates, std::int32_t delayPasses) = 0;

protected:
    ~IMessenger2() = default;
};
