#include "attributes/archives/FXmlObject.h"

#include "attributes/FAttributes.h"
#include "attributes/archives/FAttributeArchiveBase.h"
#include "attributes/archives/FXmlReference.h"
#include "attributes/detail/AsType.h"
#include "core/base/ClassFactory.h"
#include "files/archives/FArchive.h"

using Attributes::detail::asType;

const MetaClass FXmlObject::kMetaClass("FXmlObject", nullptr, nullptr, &CmObject::kMetaClass);
const MetaClass FXmlInstance::kMetaClass(
    "FXmlInstance", &createCmObject<FXmlInstance>, nullptr, &FXmlObject::kMetaClass);
const MetaClass FXmlReference::kMetaClass(
    "FXmlReference", &createCmObject<FXmlReference>, nullptr, &FXmlObject::kMetaClass);

bool FXmlObject::isEqual(const CmObject* other) const
{
    const auto* placeholder = asType<FXmlObject>(const_cast<CmObject*>(other));
    return placeholder ? placeholder->m_id == m_id : CmObject::isEqual(other);
}

std::int32_t FXmlObject::compare(const CmObject* other) const
{
    const auto* placeholder = asType<FXmlObject>(const_cast<CmObject*>(other));
    if (!placeholder)
        return CmObject::compare(other);
    const auto mine = std::uint32_t(m_id);
    const auto theirs = std::uint32_t(placeholder->m_id);
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

std::uint32_t FXmlObject::hash(std::uint32_t tableSize) const
{
    return tableSize == 0 ? 0 : std::uint32_t(m_id / 16 % tableSize);
}

std::uint32_t FXmlObject::hashForArchive(const CmObject* object, std::uint32_t tableSize)
{
    if (const auto* placeholder = asType<FXmlObject>(const_cast<CmObject*>(object)))
        return placeholder->hash(tableSize);
    return tableSize == 0 ? 0 : std::uint32_t(reinterpret_cast<std::uintptr_t>(object) / 16 % tableSize);
}

FXmlInstance::FXmlInstance(std::uint64_t id, const char* className, IPtr<FAttributes> attributes, bool creatable)
    : FXmlObject(id)
    , m_attributes(std::move(attributes))
    , m_className(className ? className : "")
    , m_creatable(creatable)
{ }

FXmlInstance::FXmlInstance(const FXmlInstance& other)
    : FXmlObject(other.m_id)
    , m_attributes(other.m_attributes)
    , m_className(other.m_className)
    , m_creatable(other.m_creatable)
{
    m_object = other.m_object;
}

CmObject* FXmlInstance::getObject()
{
    if (m_object || !m_attributes || m_className.length() == 0)
        return m_object;
    // One attempt only: the set is let go whatever happens.
    const IPtr<FAttributes> attributes = std::move(m_attributes);
    const ClassFactory* factory = ClassFactory::instance(true);
    IPtr<CmObject> made;
    if (m_creatable && factory)
        made = castObject<CmObject>(factory->createByName(m_className.text8()));
    if (!made) {
        FAttributeArchiveBase::reportError(FArchive::kClassNotCreatable, m_className.text8());
        return nullptr;
    }
    if (made->restoreAttributes(*attributes))
        m_object = std::move(made);
    return m_object;
}

FAttributes* FXmlInstance::getAttributes()
{
    return m_attributes;
}

bool FXmlInstance::isClass(const char* name)
{
    return name && ConstString(m_className).compare(ConstString(name), CaseMode::Sensitive) == 0;
}

IPtr<CmObject> FXmlInstance::clone() const
{
    return adopt<CmObject>(new FXmlInstance(*this));
}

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
