/*
 * Forwards every question to an instance placeholder that it either holds or watches, with at most
 * one of m_object and m_watched set at a time. setTarget is the one place that changes the tie.
 */
#include "attributes/archives/FXmlReference.h"

const MetaClass FXmlReference::kMetaClass(
    "FXmlReference", &createCmObject<FXmlReference>, nullptr, &FXmlObject::kMetaClass);

FXmlReference::FXmlReference(const FXmlReference& other)
    : FXmlObject(other.m_id)
{
    // The copy keeps the kind of tie and registers as a watcher of its own.
    setTarget(other.getTarget(), other.m_watched ? Tie::Watch : Tie::Hold);
}

FXmlReference::~FXmlReference()
{
    // Signs off from a watched instance, whose destructor would otherwise write into this freed
    // reference.
    setTarget(nullptr);
}

FXmlInstance* FXmlReference::getTarget() const
{
    // The cast holds because setTarget stores nothing but instances in m_object.
    return m_watched ? m_watched : static_cast<FXmlInstance*>(m_object.get());
}

void FXmlReference::setTarget(FXmlInstance* target, Tie tie)
{
    if (m_watched)
        m_watched->forgetWatcher(*this);
    m_watched = nullptr;
    m_object = nullptr;
    if (target && tie == Tie::Watch) {
        m_watched = target;
        target->addWatcher(*this);
    } else {
        m_object = target;
    }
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
