/*
 * Copies, clones and parses a plain number together with its bounds.
 */
#include "files/progress/UValue.h"

#include "core/text/ConstString.h"

const MetaClass UValue::kMetaClass("UValue", &createCmObject<UValue>, nullptr, &CmObject::kMetaClass);

UValue::UValue(const UValue& other)
    : CmObject()
    , m_value(other.m_value)
    , m_minimum(other.m_minimum)
    , m_maximum(other.m_maximum)
{ }

bool UValue::fromString(const char16_t* text)
{
    double value = 0;
    if (!ConstString(text).scanFloat(value, 0, false))
        return false;
    // Goes through the virtual setValue, so a subclass applies its own rules: a UIntValue from 0
    // to 10 turns "12.6" into 10.
    setValue(value);
    return true;
}

IPtr<CmObject> UValue::clone() const
{
    return makeObject<UValue>(*this);
}
