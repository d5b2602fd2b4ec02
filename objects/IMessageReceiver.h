#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class IMessage2;

// A target that takes posted messages itself: the messenger hands them here instead of to
// CmObject::handleMessage. Called on the thread that delivers (the main thread).
class IMessageReceiver : public FUnknown {
public:
    static constexpr FUID iid { 0x47082185, 0x6D5D4217, 0x928DE11D, 0xB0418A03 };

    // The message is borrowed for the call; a receiver that keeps it adds a reference.
    virtual std::int32_t receiveMessage(IMessage2* message) = 0;

protected:
    ~IMessageReceiver() = default;
};
