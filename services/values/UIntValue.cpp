/*
 * Holds an integer inside a range, with setValue as the gate that constrains a number and sends
 * kMsgChanged only for a real change. Stepping and typed text also tell the target, even if the
 * number stays the same. Sums that could leave int32 are done in double and saturated before they
 * reach setValue.
 */
#include "services/values/UIntValue.h"

#include "core/base/SaturatedInt.h"
#include "core/text/String.h"
#include "services/values/detail/ValueText.h"

#include <cmath>
#include <cstdint>
#include <limits>

const MetaClass UIntValue::kMetaClass("UIntValue", &createCmObject<UIntValue>, nullptr, &UValue::kMetaClass);

namespace {

// The calculator rule on the current value, in double so that no step overflows.
double calculate(double value, const Services::detail::ValueText::TypedEntry& entry)
{
    // A missing number counts as 0 here, so "*" alone gives 0 while "+" and "/" alone keep the
    // value.
    const double typed = std::isnan(entry.number) ? 0 : entry.number;
    switch (entry.lastUnit) {
    case u'*':
        // The product is truncated, not the factor: 7 with "1.5*" gives 10. For "+" and "-" the
        // typed number is truncated first, so 7 with "1.5+" gives 8.
        return std::trunc(value * typed);
    case u'+':
        return value + std::trunc(typed);
    case u'-':
        return value - std::trunc(typed);
    case u'/':
        return typed == 0 ? value : std::trunc(value / typed);
    default:
        return std::trunc(typed);
    }
}

} // namespace

UIntValue::UIntValue(std::int32_t minimum, std::int32_t maximum)
    : m_value(minimum)
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    setStyleCode(2);
}

void UIntValue::setValue(std::int32_t value)
{
    const std::int32_t constrained = constrain(value);
    if (constrained == m_value)
        return;
    m_value = constrained;
    changed(kMsgChanged);
}

void UIntValue::setMin(std::int32_t minimum)
{
    if (minimum == m_minimum)
        return;
    m_minimum = minimum;
    if (m_maximum < minimum)
        m_maximum = minimum;
    // One change message goes out either way: setValue sends it when the value must move,
    // otherwise it is sent here for the new range.
    if (m_value >= minimum)
        changed(kMsgChanged);
    else
        setValue(minimum);
}

void UIntValue::setMax(std::int32_t maximum)
{
    if (maximum == m_maximum)
        return;
    m_maximum = maximum;
    if (maximum >= m_value)
        changed(kMsgChanged);
    else
        setValue(maximum);
}

// A step past an end of the int32 range cannot be formed: it wraps to the other end of the range
// when wrap-around is on, and otherwise stays where it is.
void UIntValue::decrement()
{
    // The test comes before the subtraction because signed overflow is undefined. Elsewhere the
    // step is formed and setValueNotify deals with the range.
    if (m_value > std::numeric_limits<std::int32_t>::min())
        setValueNotify(m_value - 1);
    else if (wraps() && m_minimum < m_maximum)
        setValueNotify(m_maximum);
}

void UIntValue::increment()
{
    if (m_value < std::numeric_limits<std::int32_t>::max())
        setValueNotify(m_value + 1);
    else if (wraps() && m_minimum < m_maximum)
        setValueNotify(m_minimum);
}

float UIntValue::getNormalized() const
{
    if (m_minimum == m_maximum)
        return 0;
    // Differences are taken in double, since the full int32 range spans more than an int32 holds.
    return float((double(m_value) - m_minimum) / (double(m_maximum) - m_minimum));
}

void UIntValue::setNormalized(float normalized)
{
    const float span = float(double(m_maximum) - m_minimum);
    // The half added before the conversion does the rounding: in the range 0 to 10, 0.25 gives 2.5
    // + 0.5, so 3.
    const std::int64_t offset = saturatedInt64(double(span * normalized + 0.5f));
    setValue(saturatedInt32(double(m_minimum) + double(offset)));
}

void UIntValue::toString(String& text)
{
    if (toStringByRepresentation(text))
        return;
    text.format("%d", m_value);
}

void UIntValue::fromString(const char16_t* text)
{
    if (fromStringByRepresentation(text))
        return;
    setValueNotify(saturatedInt32(calculate(m_value, Services::detail::ValueText::readTypedEntry(text))));
}

IPtr<CmObject> UIntValue::clone() const
{
    return adopt(new UIntValue(*this));
}
