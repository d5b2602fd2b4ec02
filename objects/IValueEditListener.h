#pragma once

#include "core/base/FUnknown.h"
#include "objects/HostInterfaceIds.h"

class IValue2;

// Offered by a change receiver that wants a value's edit brackets: the start and the end of a
// user's gesture. The value asks its receiver for this ID once, when the receiver is installed.
class IValueEditListener : public FUnknown {
public:
    static constexpr FUID iid = HostInterfaceIds::IValueEditListener;

    // The value is borrowed for the call.
    virtual void beginEdit(IValue2* value) = 0;
    virtual void endEdit(IValue2* value) = 0;

protected:
    ~IValueEditListener() = default;
};
