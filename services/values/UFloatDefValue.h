#pragma once

#include "services/values/UFloatValue.h"

// A float value with a default, which resetToDefault restores.
class UFloatDefValue : public UFloatValue {
    DECLARE_CMOBJECT_CLASS(UFloatDefValue, UFloatValue, "UFloatDefValue")

    explicit UFloatDefValue(float minimum = 0, float maximum = 1, float defaultValue = 0);

    // True and the default.
    [[nodiscard]] bool getFloatDefault(float* value) const override;
    // Stores it (no change message); true.
    bool setFloatDefault(float value) override;

    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    UFloatDefValue(const UFloatDefValue& other) = default;

private:
    float m_default;
};
