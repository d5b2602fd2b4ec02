#pragma once

#include "objects/CmObject.h"

// The typed value object as the file layer sees it: a number between a minimum and a maximum
// that displays attach to, and that can take its value from text. The value family of the
// messages-and-values layer builds on this class; here it holds a plain double.
//
// Threads: one thread at a time, like the operation that sets it.
class UValue : public CmObject {
    DECLARE_CMOBJECT_CLASS(UValue, CmObject, "UValue")

    UValue() = default;
    UValue(const UValue& other);

    virtual void setValue(double value) { m_value = value; }
    [[nodiscard]] virtual double getValue() const { return m_value; }
    virtual void setMin(double minimum) { m_minimum = minimum; }
    virtual void setMax(double maximum) { m_maximum = maximum; }
    [[nodiscard]] double getMin() const { return m_minimum; }
    [[nodiscard]] double getMax() const { return m_maximum; }
    // Takes the value from its text form (here a decimal number, C locale); false, value
    // unchanged, when the text is not one.
    virtual bool fromString(const char16_t* text);

    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 0;
};
