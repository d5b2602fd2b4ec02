#pragma once

#include "services/values/IFloatValue.h"
#include "services/values/UValue.h"

#include <cstdint>

// A 32-bit float value in a range, shown with a number of decimals (the precision, 4 at first).
// The integer operations see the float truncated toward zero; the float ones see it exactly.
// Typed text works as the integer calculator does, in float (a text without a number sets 0, a
// typed "nan" stands for the current value). NaN is never stored: setting it changes nothing;
// infinities are clamped.
class UFloatValue : public UValue, public IFloatValue {
    DECLARE_CMOBJECT_CLASS(UFloatValue, UValue, "UFloatValue")
    DECLARE_FOBJECT_REFCOUNT(UValue)

    // Starts at the minimum; step 0, precision 4, style code 2. Made by the class registry: 0 to 1.
    explicit UFloatValue(float minimum = 0, float maximum = 1);

    // IFloatValue, then UValue's interfaces.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    [[nodiscard]] virtual float getFloat() const { return m_value; }
    // Constrained; kMsgChanged when it changes.
    virtual void setFloat(float value);
    // Clamped into the range, or wrapped with wrap-around on (period maximum - minimum); NaN gives
    // the current value.
    [[nodiscard]] virtual float constrainFloat(float value) const;
    virtual void setFloatNotify(float value);
    // False here; the kinds with a default answer it.
    [[nodiscard]] virtual bool getFloatDefault(float* value) const;
    virtual bool setFloatDefault(float value);
    // No change message.
    void setPrecision(std::int32_t precision) override { m_precision = precision; }
    [[nodiscard]] std::int32_t getPrecision() const override { return m_precision; }
    void setStep(float step) { m_step = step; }
    // The step set when above 0, else 10^-precision for a precision of at least 1, else 1.
    [[nodiscard]] float getStep() const;

    void setValue(std::int32_t value) override { setFloat(float(value)); }
    [[nodiscard]] std::int32_t getValue() const override;
    [[nodiscard]] std::int32_t getMin() const override;
    [[nodiscard]] std::int32_t getMax() const override;
    void setMin(std::int32_t minimum) override { setMinFloat(float(minimum)); }
    void setMax(std::int32_t maximum) override { setMaxFloat(float(maximum)); }
    [[nodiscard]] float getValueFloat() const override { return m_value; }
    void setValueFloat(float value, bool notify) override;
    [[nodiscard]] float getMinFloat() const override { return m_minimum; }
    [[nodiscard]] float getMaxFloat() const override { return m_maximum; }
    // Raises the maximum to a higher minimum; moves the value in when it falls outside.
    void setMinFloat(float minimum) override;
    void setMaxFloat(float maximum) override;
    [[nodiscard]] double getValueDouble() const override { return m_value; }
    void decrement() override;
    void increment() override;
    [[nodiscard]] float getNormalized() const override;
    void setNormalized(float normalized) override;
    [[nodiscard]] bool getDefault(std::int32_t* value) const override;
    bool setDefault(std::int32_t value) override;
    [[nodiscard]] bool getDefaultFloat(float* value) const override { return getFloatDefault(value); }
    void setDefaultFloat(float value) override;
    // True without any change when the value already is the default.
    bool resetToDefault() override;
    // Another float value's float, a fraction's quotient, any other value's integer.
    void assignFrom(UValue* other) override;
    void setWraps(bool on) override { setFlag(kWraps, on); }
    void toString(String& text) override;
    void fromString(const char16_t* text) override;
    [[nodiscard]] std::int32_t getType() const override { return IValue::kFloat; }

    // Only "Value", as a double.
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    // One 32-bit float; a short read is a failure and leaves the value as it was.
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    UFloatValue(const UFloatValue& other);
    void restoreValueDouble(double value) override { m_value = float(value); }

private:
    float m_value;
    float m_minimum;
    float m_maximum;
    float m_step = 0;
    std::int32_t m_precision = 4;
};
