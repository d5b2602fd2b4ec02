/*
 * Resolves named roots from two lists and holds the one error reporter that the whole process
 * shares. Object roots come back through getObjectRoot as objects, while an attribute root only
 * feeds its set to an object the caller already has.
 */
#include "attributes/archives/FAttributeArchiveBase.h"

#include "attributes/FAttributes.h"
#include "attributes/FStringIDAttribute.h"
#include "attributes/archives/FXmlObject.h"
#include "attributes/detail/AsType.h"

#include <atomic>

using Attributes::detail::asType;

namespace {

std::atomic<IAttributeArchiveErrorReporter*> s_reporter = nullptr;

CmObject* objectOf(const AttributeList& roots, const char* name)
{
    const FStringIDAttribute* entry = name ? roots.find(name) : nullptr;
    return entry ? entry->getObject() : nullptr;
}

} // namespace

FAttributeArchiveBase::FAttributeArchiveBase() = default;

FAttributeArchiveBase::~FAttributeArchiveBase() = default;

bool FAttributeArchiveBase::setObjectRoot(const char* name, CmObject* object)
{
    return name && object && m_objectRoots.setObject(name, object, Ownership::Share);
}

bool FAttributeArchiveBase::setAttributesRoot(const char* name, CmObject* object)
{
    return name && object && m_attributeRoots.setObject(name, object, Ownership::Share);
}

IPtr<CmObject> FAttributeArchiveBase::getObjectRoot(const char* name, const char* className)
{
    CmObject* object = objectOf(m_objectRoots, name);
    // Unwrapping comes before the class check, so className is tested against the object itself
    // and not against the placeholder.
    if (auto* placeholder = asType<FXmlObject>(object))
        object = placeholder->getObject();
    if (!object || (className && !object->isTypeOf(className, true)))
        return {};
    return IPtr<CmObject>(object);
}

bool FAttributeArchiveBase::restoreAttributesRoot(const char* name, CmObject& object)
{
    // Works on roots that were read, which are sets. A root given to setAttributesRoot is the live
    // object, so it answers false unless that object is itself an FAttributes.
    auto* set = asType<FAttributes>(objectOf(m_attributeRoots, name));
    return set && object.restoreAttributes(*set);
}

IAttributeArchiveErrorReporter* FAttributeArchiveBase::installErrorReporter(IAttributeArchiveErrorReporter* reporter)
{
    return s_reporter.exchange(reporter);
}

void FAttributeArchiveBase::restoreErrorReporter(IAttributeArchiveErrorReporter* saved)
{
    s_reporter.store(saved);
}

void FAttributeArchiveBase::reportError(std::int32_t code, const char* className)
{
    // Loaded once, so the pointer tested is the pointer called even when another thread swaps the
    // reporter in between.
    if (IAttributeArchiveErrorReporter* reporter = s_reporter.load())
        reporter->report(code, className);
}
