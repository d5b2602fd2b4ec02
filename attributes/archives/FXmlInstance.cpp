/*
 * Holds the class name and attribute set of an archived object until someone asks for the object,
 * then makes and restores it once. After that the instance answers with the object and no longer
 * with the set, or with neither if the attempt failed. It also keeps plain pointers to the
 * references watching it, which must sign off before they die and are cleared when the instance
 * dies first.
 */
#include "attributes/archives/FXmlInstance.h"

#include "attributes/FAttributes.h"
#include "attributes/archives/FAttributeArchiveBase.h"
#include "attributes/archives/FXmlReference.h"
#include "core/base/ClassFactory.h"
#include "files/archives/FArchive.h"

#include <algorithm>

const MetaClass FXmlInstance::kMetaClass(
    "FXmlInstance", &createCmObject<FXmlInstance>, nullptr, &FXmlObject::kMetaClass);

FXmlInstance::FXmlInstance(std::uint64_t id, const char* className, IPtr<FAttributes> attributes, bool creatable)
    : FXmlObject(id)
    , m_attributes(std::move(attributes))
    , m_className(className ? className : "")
    , m_creatable(creatable)
{ }

// The copy shares the set and any made object but starts without watchers, as those point to the
// original. Copied before the first request, each of the two makes its own object.
FXmlInstance::FXmlInstance(const FXmlInstance& other)
    : FXmlObject(other.m_id)
    , m_attributes(other.m_attributes)
    , m_className(other.m_className)
    , m_creatable(other.m_creatable)
{
    m_object = other.m_object;
}

FXmlInstance::~FXmlInstance()
{
    // The field is cleared directly, since setTarget would call forgetWatcher and change the
    // vector during this loop.
    for (FXmlReference* watcher : m_watchers)
        watcher->m_watched = nullptr;
}

void FXmlInstance::addWatcher(FXmlReference& reference)
{
    m_watchers.push_back(&reference);
}

void FXmlInstance::forgetWatcher(FXmlReference& reference)
{
    // The reference must be in the list, because erasing end() is undefined.
    m_watchers.erase(std::find(m_watchers.begin(), m_watchers.end(), &reference));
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
    // m_object is set only after a successful restore, so a request for this same instance during
    // the restore gets null instead of starting a second one.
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
