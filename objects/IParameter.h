#pragma once

#include "core/base/FUnknown.h"
#include "objects/HostInterfaceIds.h"

#include <cstdint>

// The first part of a typed value as the host and its plug-ins see it: its text form and its value
// as an integer in a range. IValue and IValue2 extend it; every value object answers all three IDs
// with the same pointer, and the slot order of the whole chain is fixed, since the host calls the
// methods by position. Texts are UTF-16; a value is used on one thread at a time.
class IParameter : public FUnknown {
public:
    static constexpr FUID iid = HostInterfaceIds::IParameter;
    static constexpr std::int32_t kTextUnits = 128;

    // Writes the text form into a buffer of kTextUnits units: at most kTextUnits - 1 units, and
    // the last unit is always set to 0.
    virtual void getText(char16_t* text) = 0;
    // Takes the value from its text form (zero-terminated).
    virtual void setText(const char16_t* text) = 0;
    [[nodiscard]] virtual std::int32_t getValue() = 0;
    // Sets the value (constrained to the range) and tells the value's target.
    virtual void setValue(std::int32_t value) = 0;
    [[nodiscard]] virtual std::int32_t getMin() = 0;
    [[nodiscard]] virtual std::int32_t getMax() = 0;

protected:
    ~IParameter() = default;
};
