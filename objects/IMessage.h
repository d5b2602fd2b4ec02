#pragma once

#include "core/base/FUnknown.h"

// The first form of the message interface. Messages answer it with their IMessage2 view, whose
// operations it introduces; it is what IMessenger::post takes.
class IMessage : public FUnknown {
public:
    static constexpr FUID iid { 0x9B3554AA, 0x04E94449, 0x9034D05B, 0x61F454F0 };

protected:
    ~IMessage() = default;
};
