#pragma once

#include "services/values/UValue.h"

#include <cstdint>

// An integer value in a range, shown as its decimal number. Every number set is constrained
// (clamped, or wrapped with wrap-around on). Typed text works as a calculator: "5+", "5-", "3*"
// and "4/" apply the number to the current value ("/" by 0 changes nothing), anything else sets
// the number; a decimal comma reads as a point, and a text without a number sets 0.
class UIntValue : public UValue {
    DECLARE_CMOBJECT_CLASS(UIntValue, UValue, "UIntValue")

    // Starts at the minimum; style code 2. Made by the class registry: 0 to 1.
    explicit UIntValue(std::int32_t minimum = 0, std::int32_t maximum = 1);

    void setValue(std::int32_t value) override;
    [[nodiscard]] std::int32_t getValue() const override { return m_value; }
    [[nodiscard]] std::int32_t getMin() const override { return m_minimum; }
    [[nodiscard]] std::int32_t getMax() const override { return m_maximum; }
    // Raises the maximum to a higher minimum; moves the value in when it falls outside.
    void setMin(std::int32_t minimum) override;
    // Leaves the minimum; moves the value in when it lies above the new maximum.
    void setMax(std::int32_t maximum) override;
    // No bound test of their own: the constrain rule clamps or wraps.
    void decrement() override;
    void increment() override;
    [[nodiscard]] float getNormalized() const override;
    // minimum + (maximum - minimum) * normalized, rounded half up.
    void setNormalized(float normalized) override;
    void setWraps(bool on) override { setFlag(kWraps, on); }
    void toString(String& text) override;
    void fromString(const char16_t* text) override;
    [[nodiscard]] std::int32_t getType() const override { return IValue::kInteger; }

    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    UIntValue(const UIntValue& other) = default;
    // Stores the number as it is: no constrain, no message.
    void storeValue(std::int32_t value) { m_value = value; }

private:
    std::int32_t m_value;
    std::int32_t m_minimum;
    std::int32_t m_maximum;
};
