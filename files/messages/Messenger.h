#pragma once

#include "core/base/IPtr.h"

#include <cstdint>

class CmObject;
class FMessage;

// Posting messages for delivery on the main thread, as the file layer uses it. The messages layer
// installs the process's messenger; until then (and after it is gone) there is none and nothing
// is posted.
class IMessenger {
public:
    // Queues the message for the target, taking over the message. With unique set, a message with
    // the same ID already queued for the target makes this one be dropped. Delivered on the main
    // thread after at least delayRounds delivery rounds. Callable from any thread.
    virtual void post(CmObject& target, IPtr<FMessage> message, bool unique, std::int32_t delayRounds) = 0;

protected:
    ~IMessenger() = default;
};

// The process's messenger (borrowed), or null. Readable from any thread.
[[nodiscard]] IMessenger* globalMessenger();
// Installs the messenger (null withdraws it); the caller keeps it alive while installed.
void installGlobalMessenger(IMessenger* messenger);
