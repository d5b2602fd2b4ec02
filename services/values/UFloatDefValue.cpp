/*
 * Stores a default and answers the base class's two float default hooks with it, which is enough
 * to make resetToDefault and the integer default calls work; the range applies only when a reset
 * sets the value.
 */
#include "services/values/UFloatDefValue.h"

const MetaClass UFloatDefValue::kMetaClass(
    "UFloatDefValue", &createCmObject<UFloatDefValue>, nullptr, &UFloatValue::kMetaClass);

UFloatDefValue::UFloatDefValue(float minimum, float maximum, float defaultValue)
    : UFloatValue(minimum, maximum)
    , m_default(defaultValue)
{ }

bool UFloatDefValue::getFloatDefault(float* value) const
{
    if (value)
        *value = m_default;
    return true;
}

bool UFloatDefValue::setFloatDefault(float value)
{
    m_default = value;
    return true;
}

IPtr<CmObject> UFloatDefValue::clone() const
{
    return adopt(new UFloatDefValue(*this));
}
