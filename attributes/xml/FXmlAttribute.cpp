/*
 * Defines the runtime class record of the attribute and fills its two texts, from C strings or, in
 * a clone, from another attribute.
 */
#include "attributes/xml/FXmlAttribute.h"

const MetaClass FXmlAttribute::kMetaClass(
    "FXmlAttribute", &createCmObject<FXmlAttribute>, nullptr, &CmObject::kMetaClass);

FXmlAttribute::FXmlAttribute(const char* name, const char* value)
{
    m_name.assign(name);
    m_value.assign(value);
}

IPtr<CmObject> FXmlAttribute::clone() const
{
    auto copy = makeObject<FXmlAttribute>();
    copy->m_name.assign(m_name);
    copy->m_value.assign(m_value);
    return copy;
}
