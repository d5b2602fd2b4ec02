/*
 * Holds a float inside a range and funnels its changes through setFloat, which constrains the
 * number and sends kMsgChanged only for a real change. The notifying calls add a message to the
 * target afterwards; typing, stepping, resetting, assigning and reading from an archive all take
 * that path. The integer calls are converted to the float ones, with results saturated to int32.
 * Defaults go through two virtual hooks that fail here, so a derived class gains every default
 * operation by overriding just those.
 */
#include "services/values/UFloatValue.h"

#include "core/base/SaturatedInt.h"
#include "core/streaming/FStreamer.h"
#include "core/text/String.h"
#include "objects/IAttributeSet.h"
#include "objects/IObjectArchive.h"
#include "services/values/URationalValue.h"
#include "services/values/detail/ValueAttributes.h"
#include "services/values/detail/ValueText.h"

#include <cmath>

const MetaClass UFloatValue::kMetaClass("UFloatValue", &createCmObject<UFloatValue>, nullptr, &UValue::kMetaClass);

UFloatValue::UFloatValue(float minimum, float maximum)
    : m_value(minimum)
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    setStyleCode(2);
}

UFloatValue::UFloatValue(const UFloatValue& other)
    : UValue(other)
    , IFloatValue()
    , m_value(other.m_value)
    , m_minimum(other.m_minimum)
    , m_maximum(other.m_maximum)
    , m_step(other.m_step)
    , m_precision(other.m_precision)
{ }

ResultCode UFloatValue::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IFloatValue>(this, iid, object))
        return kResultOk;
    return UValue::queryInterface(iid, object);
}

void UFloatValue::setFloat(float value)
{
    const float constrained = constrainFloat(value);
    if (constrained == m_value)
        return;
    m_value = constrained;
    changed(kMsgChanged);
}

float UFloatValue::constrainFloat(float value) const
{
    // NaN compares false with both ends and would slip through the clamping below, so it is
    // replaced by the current value first.
    if (std::isnan(value))
        return m_value;
    // Only a number outside the range wraps, so the maximum itself stays. In the range 0 to 10, 12
    // becomes 2 and -3 becomes 7. An empty range has no period to divide by and is left to the
    // clamping.
    if (wraps() && m_minimum < m_maximum && (value < m_minimum || value > m_maximum)) {
        // The period is formed in double, as the difference of two large floats could overflow a
        // float.
        const double period = double(m_maximum) - m_minimum;
        double offset = std::fmod(double(value) - m_minimum, period);
        // fmod keeps the sign of the dividend: -3 with a period of 10 gives -3, and adding the
        // period gives 7.
        if (offset < 0)
            offset += period;
        const float wrapped = float(m_minimum + offset);
        // Infinities have no place in the period; they are clamped below.
        if (!std::isnan(wrapped))
            return wrapped;
    }
    if (value < m_minimum)
        value = m_minimum;
    return value > m_maximum ? m_maximum : value;
}

void UFloatValue::setFloatNotify(float value)
{
    setFloat(value);
    // The target is told even when setFloat found nothing to change.
    notifyTarget();
}

bool UFloatValue::getFloatDefault(float*) const
{
    return false;
}

bool UFloatValue::setFloatDefault(float)
{
    return false;
}

float UFloatValue::getStep() const
{
    if (m_step > 0)
        return m_step;
    // Precision 4 gives a step of 0.0001; precision 0 gives 1.
    return m_precision >= 1 ? float(std::pow(10.0, -m_precision)) : 1.0f;
}

std::int32_t UFloatValue::getValue() const
{
    return saturatedInt32(m_value);
}

std::int32_t UFloatValue::getMin() const
{
    return saturatedInt32(m_minimum);
}

std::int32_t UFloatValue::getMax() const
{
    return saturatedInt32(m_maximum);
}

void UFloatValue::setValueFloat(float value, bool notify)
{
    setFloat(value);
    if (notify)
        notifyTarget();
}

void UFloatValue::setMinFloat(float minimum)
{
    if (std::isnan(minimum) || minimum == m_minimum)
        return;
    m_minimum = minimum;
    // Both ends are in place before setFloat runs, because it constrains against them.
    if (m_maximum < minimum)
        m_maximum = minimum;
    // One change message goes out either way: setFloat sends it when the value has to move,
    // otherwise it is sent here for the range alone.
    if (minimum > m_value)
        setFloat(minimum);
    else
        changed(kMsgChanged);
}

void UFloatValue::setMaxFloat(float maximum)
{
    if (std::isnan(maximum) || maximum == m_maximum)
        return;
    m_maximum = maximum;
    if (maximum < m_value)
        setFloat(maximum);
    else
        changed(kMsgChanged);
}

void UFloatValue::decrement()
{
    setFloatNotify(m_value - getStep());
}

void UFloatValue::increment()
{
    // Stepping past an end is left to the constrain rule. In the range 0 to 1 with step 0.0001, a
    // step up from 1 stays at 1, or goes to about 0.0001 with wrap-around on.
    setFloatNotify(m_value + getStep());
}

float UFloatValue::getNormalized() const
{
    // Equal ends would make the division below 0 / 0.
    if (m_minimum == m_maximum)
        return 0;
    return (m_value - m_minimum) / (m_maximum - m_minimum);
}

void UFloatValue::setNormalized(float normalized)
{
    // A position outside 0 to 1 is not rejected; the resulting number is clamped or wrapped. In
    // the range 20 to 40, 0.25 gives 25.
    setFloat(m_minimum + (m_maximum - m_minimum) * normalized);
}

bool UFloatValue::getDefault(std::int32_t* value) const
{
    float number = 0;
    // A null pointer is allowed and just asks whether there is a default.
    if (!getFloatDefault(&number))
        return false;
    if (value)
        *value = saturatedInt32(number);
    return true;
}

bool UFloatValue::setDefault(std::int32_t value)
{
    return setFloatDefault(float(value));
}

void UFloatValue::setDefaultFloat(float value)
{
    static_cast<void>(setFloatDefault(value)); // false: the kind has no default
}

bool UFloatValue::resetToDefault()
{
    float value = 0;
    if (!getFloatDefault(&value))
        return false;
    if (value == m_value)
        return true;
    // Asked once and kept, so that endEdit runs exactly when beginEdit did, even if telling the
    // target changes the answer.
    const bool bracketed = hasEditNotifications();
    if (bracketed)
        beginEdit();
    setFloatNotify(value);
    if (bracketed)
        endEdit(true);
    return true;
}

void UFloatValue::assignFrom(UValue* other)
{
    if (!other)
        return;
    if (other->isTypeOf(kClassName)) {
        setFloatNotify(static_cast<UFloatValue*>(other)->getFloat());
    } else if (other->isTypeOf(URationalValue::kClassName)) {
        const auto* rational = static_cast<const URationalValue*>(other);
        // Divided in double and narrowed at the end: 3 over 4 gives 0.75.
        setFloatNotify(float(double(rational->getNumerator()) / rational->getDenominator()));
    } else {
        setValueNotify(other->getValue());
    }
}

void UFloatValue::toString(String& text)
{
    if (toStringByRepresentation(text))
        return;
    Services::detail::ValueText::formatFloat(text, m_precision, m_value);
}

void UFloatValue::fromString(const char16_t* text)
{
    if (fromStringByRepresentation(text))
        return;
    const auto entry = Services::detail::ValueText::readTypedEntry(text);
    const double value = m_value;
    const double typed = std::isnan(entry.number) ? value : entry.number;
    double result = typed;
    switch (entry.lastUnit) {
    case u'*':
        result = value * typed;
        break;
    case u'+':
        result = value + typed;
        break;
    case u'-':
        result = value - typed;
        break;
    case u'/':
        // Division by 0 keeps the value; otherwise 8 with "2/" typed gives 4.
        result = typed == 0 ? value : value / typed;
        break;
    default:
        break;
    }
    setFloatNotify(float(result));
}

bool UFloatValue::storeAttributes(IAttributeSet& attributes) const
{
    return attributes.setFloat(Services::detail::ValueAttributes::kValue, m_value);
}

bool UFloatValue::restoreAttributes(IAttributeSet& attributes)
{
    double value = 0;
    // A missing attribute keeps the value and still counts as success. A stored number is
    // constrained by the range now in force, since the range itself is not stored.
    if (attributes.getFloat(Services::detail::ValueAttributes::kValue, value))
        setFloatNotify(float(value));
    return true;
}

bool UFloatValue::writeTo(IObjectArchive& archive) const
{
    return archive.getStreamer().writeFloat(m_value);
}

bool UFloatValue::readFrom(IObjectArchive& archive)
{
    // Read into a local first, so that a failed read cannot touch the value.
    float value = 0;
    if (!archive.getStreamer().readFloat(value))
        return false;
    setFloatNotify(value);
    return true;
}

IPtr<CmObject> UFloatValue::clone() const
{
    return adopt(new UFloatValue(*this));
}
