#pragma once

#include "services/values/UIntValue.h"

#include <cstdint>

// A number of seconds shown as a clock time: the value is a CmTime seconds count, a time of day
// below 86400 (shown on today's date), else a moment since 1901-01-01 in local time. The text is
// the locale's medium time, with seconds; typed text is read in the locale's time forms, and a
// text that does not read changes nothing. Moments beyond the int32 range (after 1969) are held
// at the maximum.
class USecondsValue : public UIntValue {
    DECLARE_CMOBJECT_CLASS(USecondsValue, UIntValue, "USecondsValue")

    // 0 to 2147483647 at 0. The number is kept for the creator and changes nothing.
    explicit USecondsValue(std::int32_t extra = 0);

    [[nodiscard]] std::int32_t getExtra() const { return m_extra; }

    void toString(String& text) override;
    void fromString(const char16_t* text) override;

    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    USecondsValue(const USecondsValue& other) = default;

private:
    std::int32_t m_extra;
};
