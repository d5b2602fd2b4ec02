#pragma once

#include "services/values/UValue.h"

// A yes/no value shown as "Yes" or "No" (translated). It takes back the words it shows, and "On"
// as the plain value spells it; any other text is no. It has no class name of its own: it is
// stored and tested as a UValue. No string representation is asked.
class UYesNoValue : public UValue {
public:
    UYesNoValue() = default;

    void toString(String& text) override;
    void fromString(const char16_t* text) override;
    // A yes/no value with the same state.
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    UYesNoValue(const UYesNoValue& other) = default;
};
