#include "attributes/archives/FXmlReference.h"

const MetaClass FXmlReference::kMetaClass(
    "FXmlReference", &createCmObject<FXmlReference>, nullptr, &FXmlObject::kMetaClass);

FXmlReference::FXmlReference(const FXmlReference& other)
    : FXmlObject(other.m_id)
{
    m_object = other.m_object;
}

CmObject* FXmlReference::getObject()
{
    return getTarget() ? getTarget()->getObject() : nullptr;
}

FAttributes* FXmlReference::getAttributes()
{
    return getTarget() ? getTarget()->getAttributes() : nullptr;
}

bool FXmlReference::isClass(const char* name)
{
    return getTarget() && getTarget()->isClass(name);
}

IPtr<CmObject> FXmlReference::clone() const
{
    return adopt<CmObject>(new FXmlReference(*this));
}
