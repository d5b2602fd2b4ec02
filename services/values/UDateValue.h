#pragma once

#include "services/values/UIntValue.h"

#include <cstdint>

class CmDate;

// A calendar day shown as a date: the value is a CmDate Julian day number from 1 January 1601 to
// 31 December 32767. The text is the locale's date in the value's style; typed text is read in the
// locale's short form, and a text that does not read changes nothing and tells no one.
class UDateValue : public UIntValue {
    DECLARE_CMOBJECT_CLASS(UDateValue, UIntValue, "UDateValue")

    // Today, flag A set; style kShortStyle, kMediumStyle or kLongStyle of CmDate.
    explicit UDateValue(std::int32_t dateStyle = 0);

    // kMsgChanged when it differs.
    void setDateStyle(std::int32_t dateStyle);
    [[nodiscard]] std::int32_t getDateStyle() const { return m_dateStyle; }
    // Its day number, constrained as any value; no date is below the range.
    void setDate(const CmDate& date);

    void toString(String& text) override;
    void fromString(const char16_t* text) override;

    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    UDateValue(const UDateValue& other) = default;

private:
    std::int32_t m_dateStyle;
};
