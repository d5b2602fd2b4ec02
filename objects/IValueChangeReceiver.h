#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class IValue2;

// Whoever a value tells of its changes (IValue::setTarget). No ID is asked for it: the value only
// calls it. The value does not keep it alive; whoever installs it removes it before it goes.
class IValueChangeReceiver : public FUnknown {
public:
    // Keeps its slot for the host's layout; this system never calls it.
    virtual void valueChangePending(IValue2* value, std::int32_t tag) = 0;
    // The value (borrowed for the call) changed; tag is the one given with setTarget.
    virtual void valueChanged(IValue2* value, std::int32_t tag) = 0;

protected:
    ~IValueChangeReceiver() = default;
};
