#pragma once

#include "services/values/UValue.h"

#include <cstdint>

// A 32-bit colour (held as int32, opaque black 0xFF000000 at first). Any number is a colour: no
// range applies, and the range reported is the whole int32 range. It has a text only through a
// string representation; without one its text is empty and typed text is ignored.
class UColorValue : public UValue {
    DECLARE_CMOBJECT_CLASS(UColorValue, UValue, "UColorValue")

    // Style code 2.
    UColorValue();

    // kMsgChanged when it differs; the target is told when notify is true.
    void setColor(std::int32_t color, bool notify);
    [[nodiscard]] std::int32_t getColor() const { return m_color; }

    // kMsgChanged when it differs.
    void setValue(std::int32_t value) override;
    [[nodiscard]] std::int32_t getValue() const override { return m_color; }
    [[nodiscard]] std::int32_t getMin() const override;
    [[nodiscard]] std::int32_t getMax() const override;
    void toString(String& text) override;
    void fromString(const char16_t* text) override;

    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    UColorValue(const UColorValue& other) = default;

private:
    std::int32_t m_color;
};
