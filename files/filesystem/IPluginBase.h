#pragma once

#include "core/base/FUnknown.h"

// The start and stop of a component that runs for a while: initialize with the context it works
// in (borrowed, may be null), terminate when its work ends. Both answer kResultOk on success.
class IPluginBase : public FUnknown {
public:
    static constexpr FUID iid { 0x5D3F1C84, 0x9A2B4E67, 0xB1C80F3E, 0x27D4A691 };

    [[nodiscard]] virtual ResultCode initialize(FUnknown* context) = 0;
    virtual ResultCode terminate() = 0;

protected:
    ~IPluginBase() = default;
};
