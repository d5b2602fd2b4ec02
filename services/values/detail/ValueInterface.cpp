/*
 * Passes the IValue2 calls on to the UValue that contains this view as a member. The view keeps no
 * value state and no reference count of its own, and the value's virtual methods lead each
 * overridden call to the derived kind. The plain setters for number and text are the notifying
 * ones here; the Ex forms let the caller choose.
 */
#include "services/values/detail/ValueInterface.h"

#include "services/values/UValue.h"

namespace Services::detail {

ResultCode ValueInterface::queryInterface(const TUID& iid, void** object)
{
    // The value answers for the view, so a query gives the same result whichever of the two is
    // asked.
    return m_value.queryInterface(iid, object);
}

std::uint32_t ValueInterface::addRef()
{
    // A reference on the view is one on the whole value.
    return m_value.addRef();
}

std::uint32_t ValueInterface::release()
{
    // The last release can destroy the value and this view with it, so nothing here may touch a
    // member after the call.
    return m_value.release();
}

void ValueInterface::getText(char16_t* text)
{
    // The buffer must have room for IParameter::kTextUnits units, terminator included.
    m_value.getText128(text);
}

void ValueInterface::setText(const char16_t* text)
{
    // Null reads as the empty text here and still sets the value, while setTextEx ignores null.
    m_value.fromString(text);
}

std::int32_t ValueInterface::getValue()
{
    return m_value.getValue();
}

void ValueInterface::setValue(std::int32_t value)
{
    m_value.setValueNotify(value);
}

std::int32_t ValueInterface::getMin()
{
    return m_value.getMin();
}

std::int32_t ValueInterface::getMax()
{
    return m_value.getMax();
}

void ValueInterface::setTarget(IValueChangeReceiver* receiver, std::int32_t tag)
{
    // The value wraps the receiver in a target object that it owns, and releases the earlier
    // target if it owned that one.
    m_value.setReceiver(receiver, tag);
}

std::int32_t ValueInterface::getType()
{
    return m_value.getType();
}

std::int32_t ValueInterface::getTag()
{
    return m_value.getTag();
}

void ValueInterface::enableNotifications(bool enable)
{
    m_value.enableNotifications(enable);
}

void ValueInterface::setStateFlag(bool state)
{
    m_value.setStateFlag(state);
}

bool ValueInterface::getStateFlag()
{
    return m_value.getStateFlag();
}

void ValueInterface::edit(bool begin)
{
    // A repeated begin sends the dependents no second kMsgEditing, but a target that takes edits
    // gets its message again.
    m_value.edit(begin);
}

bool ValueInterface::isEditing()
{
    return m_value.isEditing();
}

void ValueInterface::getTextBuffer(char16_t* buffer, std::int32_t* size)
{
    m_value.getTextBuffer(buffer, size);
}

void ValueInterface::setTextEx(const char16_t* text, bool notifyTarget)
{
    m_value.setTextEx(text, notifyTarget);
}

void ValueInterface::setValueEx(std::int32_t value, bool notify)
{
    m_value.setValueEx(value, notify);
}

void ValueInterface::setMin(std::int32_t minimum)
{
    m_value.setMin(minimum);
}

void ValueInterface::setMax(std::int32_t maximum)
{
    m_value.setMax(maximum);
}

float ValueInterface::getValueFloat()
{
    return m_value.getValueFloat();
}

void ValueInterface::setValueFloat(float value, bool notify)
{
    m_value.setValueFloat(value, notify);
}

float ValueInterface::getMinFloat()
{
    return m_value.getMinFloat();
}

float ValueInterface::getMaxFloat()
{
    return m_value.getMaxFloat();
}

void ValueInterface::setMinFloat(float minimum)
{
    m_value.setMinFloat(minimum);
}

void ValueInterface::setMaxFloat(float maximum)
{
    m_value.setMaxFloat(maximum);
}

float ValueInterface::getNormalized()
{
    return m_value.getNormalized();
}

void ValueInterface::setNormalized(float normalized, bool notify)
{
    m_value.setNormalizedNotify(normalized, notify);
}

FUnknown* ValueInterface::getTarget()
{
    // No reference is added for the caller. After setTarget on this view, the answer is the
    // wrapper made there, not the receiver that was passed in.
    return m_value.getTarget();
}

bool ValueInterface::resetToDefault()
{
    return m_value.resetToDefault();
}

void ValueInterface::setDefaultFloat(float value)
{
    m_value.setDefaultFloat(value);
}

bool ValueInterface::getDefaultFloat(float* value)
{
    return m_value.getDefaultFloat(value);
}

bool ValueInterface::getOption(std::int32_t kind)
{
    return m_value.getOption(kind);
}

void ValueInterface::setOption(std::int32_t kind, bool on)
{
    m_value.setOption(kind, on);
}

} // namespace Services::detail
