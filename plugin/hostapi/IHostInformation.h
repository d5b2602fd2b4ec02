#pragma once

#include "core/base/FUnknown.h"

// The host's second information interface; answered by the host's IHostClasses object.
class IHostInformation : public FUnknown {
public:
    static constexpr FUID iid { 0xCC0B7716, 0x362B4EE5, 0x89EE5F41, 0x5458463F };

    // 1: the host's name, 8-bit text (borrowed; valid while the caller holds the interface).
    [[nodiscard]] virtual const char* getName() = 0;

protected:
    ~IHostInformation() = default;
};
