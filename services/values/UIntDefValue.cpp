/*
 * Stores a default and answers the base class's default calls with it, always successfully;
 * setting it neither constrains it nor touches the current value.
 */
#include "services/values/UIntDefValue.h"

const MetaClass UIntDefValue::kMetaClass(
    "UIntDefValue", &createCmObject<UIntDefValue>, nullptr, &UIntValue::kMetaClass);

UIntDefValue::UIntDefValue(std::int32_t minimum, std::int32_t maximum, std::int32_t defaultValue)
    : UIntValue(minimum, maximum)
    , m_default(defaultValue)
{ }

bool UIntDefValue::getDefault(std::int32_t* value) const
{
    if (value)
        *value = m_default;
    return true;
}

bool UIntDefValue::setDefault(std::int32_t value)
{
    m_default = value;
    return true;
}

IPtr<CmObject> UIntDefValue::clone() const
{
    return adopt(new UIntDefValue(*this));
}
