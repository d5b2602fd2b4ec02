#pragma once

#include "services/values/FormatValue.h"
#include "services/values/UIntValue.h"

#include <cstdint>

class CmTime;

// An integer value that knows what it measures (a FormatType) and gives the matching text with
// translated units (getFormattedText); its own text stays the plain number. A point in time
// (kDateTime) holds a CmTime seconds count in its 32 bits over the whole int32 range, and takes
// typed text in the locale's time forms: a text that does not read keeps the value but still
// tells the target. It has no class record of its own: it is stored and re-created as a
// UIntValue.
class UFormatedValue : public UIntValue {
    DECLARE_FOBJECT_CLASS(UFormatedValue, UIntValue, "UFormatedValue")

    // The type kDateTime takes the whole int32 range; the value starts at the given minimum.
    UFormatedValue(std::int32_t type, std::int32_t minimum, std::int32_t maximum);

    [[nodiscard]] std::int32_t getFormatType() const { return m_type; }
    // formatValue of the value and the type.
    void getFormattedText(String& text) const;
    // Sets the value to the time's seconds count.
    void setTime(const CmTime& time);
    // For kDateTime, the value as a seconds count and true; otherwise false, the time untouched.
    [[nodiscard]] bool getTime(CmTime& time) const;

    void fromString(const char16_t* text) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    UFormatedValue(const UFormatedValue& other) = default;

private:
    std::int32_t m_type;
};
