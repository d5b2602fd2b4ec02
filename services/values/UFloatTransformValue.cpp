/*
 * Keeps the float in its own units and converts only at the normalized position, in both
 * directions, through the transform. Setting a transform also rebuilds the range from its ends.
 * Without one, the linear mapping of the base class is used.
 */
#include "services/values/UFloatTransformValue.h"

UFloatTransformValue::UFloatTransformValue(IValueTransform* transform)
    : UFloatDefValue(0, 1, 0)
{
    setTransform(transform);
}

UFloatTransformValue::UFloatTransformValue(const UFloatTransformValue& other)
    : UFloatTransformValue(other.m_transform.get())
{ }

ResultCode UFloatTransformValue::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IValueTransformTarget>(this, iid, object))
        return kResultOk;
    return UFloatDefValue::queryInterface(iid, object);
}

void UFloatTransformValue::setTransform(IValueTransform* transform)
{
    m_transform = transform;
    if (!transform)
        return;
    // The minimum goes first because it pushes up a maximum below it. With an image of 20 to
    // 20000, the range 0 to 1 becomes 20 to 20, moving a value of 0 to 20, and then 20 to 20000.
    setMinFloat(transform->fromNormalized(0));
    setMaxFloat(transform->fromNormalized(1));
}

float UFloatTransformValue::getNormalized() const
{
    return m_transform ? m_transform->toNormalized(getFloat()) : UFloatDefValue::getNormalized();
}

void UFloatTransformValue::setNormalized(float normalized)
{
    if (m_transform)
        setFloat(m_transform->fromNormalized(normalized));
    else
        UFloatDefValue::setNormalized(normalized);
}

IPtr<CmObject> UFloatTransformValue::clone() const
{
    return adopt(new UFloatTransformValue(*this));
}
