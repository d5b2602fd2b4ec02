#pragma once

#include "core/base/FUnknown.h"
#include "remote/dispatch/DispatchResult.h"

namespace Remote {

class DispatchMessage;

// The one entry through which a call reaches a remote object: the message names the interface
// and the method, carries the arguments and receives the return value.
class IDispatch : public FUnknown {
public:
    static constexpr FUID iid { 0xBCD807E4, 0x2AD94420, 0xBD5DFC99, 0x686BC683 };

    // Runs the call on the calling thread; the message is borrowed.
    virtual DispatchResult invoke(DispatchMessage& message) = 0;

protected:
    ~IDispatch() = default;
};

} // namespace Remote
