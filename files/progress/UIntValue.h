#pragma once

#include "files/progress/UValue.h"

#include <cstdint>

// An integer value kept between its minimum and maximum: every value set is rounded to the
// nearest integer and constrained; a change tells the dependents (message 1).
class UIntValue : public UValue {
    DECLARE_CMOBJECT_CLASS(UIntValue, UValue, "UIntValue")

    UIntValue()
        : UIntValue(0, 0)
    { }
    // Starts at the minimum.
    UIntValue(std::int32_t minimum, std::int32_t maximum);
    UIntValue(const UIntValue& other) = default;

    void setValue(double value) override;
    [[nodiscard]] std::int32_t getIntValue() const { return std::int32_t(getValue()); }

    [[nodiscard]] IPtr<CmObject> clone() const override;
};
