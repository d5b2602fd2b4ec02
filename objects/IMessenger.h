#pragma once

#include "core/base/FUnknown.h"

class CmObject;
class IMessage;

// Posting messages for later delivery on the main thread, as lower layers and components see the
// process's messenger. The services layer implements it; creating the IMessenger class ID through
// the class registry gives the process's messenger (not reference counted), or nothing when there
// is none.
//
// The messenger holds no reference to a target: an object that may be a target cancels its
// messages before it is destroyed.
//
// Threads: every operation from any thread.
class IMessenger : public FUnknown {
public:
    static constexpr FUID iid { 0xC3BB1A7E, 0x4A0042AB, 0x95143F8E, 0x6042499D };

    // Queues the message for the target (borrowed), taking over the caller's reference when the
    // messenger can deliver the message (one made through the IMessage2 class ID); any other
    // message is ignored and stays the caller's.
    virtual void post(CmObject* target, IMessage* message) = 0;
    // Drops the target's queued messages: those with the given message's ID, or every one for null.
    // Once it returns, no delivery to the target runs or will start. The message stays the caller's.
    virtual void cancel(CmObject* target, IMessage* message) = 0;
    // True when a message for the target waits.
    [[nodiscard]] virtual bool hasPending(CmObject* target) = 0;

protected:
    ~IMessenger() = default;
};
