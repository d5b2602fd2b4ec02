#pragma once

#include "core/base/FUnknown.h"
#include "objects/HostInterfaceIds.h"

// The start and stop of a component that runs for a while: initialize with the context it works
// in (borrowed, may be null), terminate when its work ends. Both answer kResultOk on success.
class IPluginBase : public FUnknown {
public:
    static constexpr FUID iid = HostInterfaceIds::IPluginBase;

    [[nodiscard]] virtual ResultCode initialize(FUnknown* context) = 0;
    virtual ResultCode terminate() = 0;

protected:
    ~IPluginBase() = default;
};
