#pragma once

#include "core/base/FUnknown.h"

// The host's view of a plug-in object it made from a factory: started with the host's context and
// stopped before the host lets it go. The ID is the host's.
//
// Threads: the host's main thread.
class IPluginBase : public FUnknown {
public:
    static constexpr FUID iid { 0xF8C69922, 0x48E649F8, 0xABA61EC2, 0x46D77CA5 };

    // context: the host's context (borrowed; valid until terminate). kResultOk when started; any
    // other code is the object's failure, and the host then calls terminate before letting it go.
    [[nodiscard]] virtual ResultCode initialize(FUnknown* context) = 0;
    // Undoes initialize; also safe without a successful initialize. kResultOk.
    virtual ResultCode terminate() = 0;

protected:
    ~IPluginBase() = default;
};
