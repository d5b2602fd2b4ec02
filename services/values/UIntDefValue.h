#pragma once

#include "services/values/UIntValue.h"

#include <cstdint>

// An integer value with a default, which resetToDefault restores.
class UIntDefValue : public UIntValue {
    DECLARE_CMOBJECT_CLASS(UIntDefValue, UIntValue, "UIntDefValue")

    explicit UIntDefValue(std::int32_t minimum = 0, std::int32_t maximum = 1, std::int32_t defaultValue = 0);

    // True and the default.
    [[nodiscard]] bool getDefault(std::int32_t* value) const override;
    // Stores it (no change message); true.
    bool setDefault(std::int32_t value) override;

    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    UIntDefValue(const UIntDefValue& other) = default;

private:
    std::int32_t m_default;
};
