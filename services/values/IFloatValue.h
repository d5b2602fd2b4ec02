#pragma once

#include "core/base/FUnknown.h"
#include "objects/HostInterfaceIds.h"

#include <cstdint>

// The display precision of a float value: the number of decimals its text shows (below 0: up to
// two, trailing zeros dropped).
class IFloatValue : public FUnknown {
public:
    static constexpr FUID iid = HostInterfaceIds::IFloatValue;

    virtual void setPrecision(std::int32_t precision) = 0;
    [[nodiscard]] virtual std::int32_t getPrecision() const = 0;

protected:
    ~IFloatValue() = default;
};
