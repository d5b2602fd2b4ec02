/*
 * Gives a remotely callable object its identity and its way into the local node. Equality, hashing
 * and copying work on the reference held here, while publish, withdraw and isPublished go to the
 * local node's table and return false when there is no node. Calls are not handled by default, so
 * a derived class overrides invoke to serve them.
 */
#include "remote/objects/Object.h"

#include "objects/CmString.h"
#include "remote/node/LocalNode.h"

const MetaClass Remote::Object::kMetaClass("Object", &createCmObject<Remote::Object>, nullptr, &CmObject::kMetaClass);

Remote::Object::Object(const char* name)
    : m_reference(CmUID(), CmUID(), name, nullptr)
{ }

// The bases and the lock start fresh instead of being copied; the owner is read through the other
// object's getter, and so under its lock.
Remote::Object::Object(const Object& other)
    : CmObject()
    , IDispatch()
    , m_reference(other.m_reference)
    , m_ownerNode(other.getOwnerNode())
{ }

ResultCode Remote::Object::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IDispatch>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

CmUID Remote::Object::getOwnerNode() const
{
    std::lock_guard locked(m_ownerLock);
    return m_ownerNode;
}

void Remote::Object::setOwnerNode(const FUID& nodeID)
{
    std::lock_guard locked(m_ownerLock);
    m_ownerNode.assign(nodeID);
}

bool Remote::Object::needsMainThread(const FUID& /*iid*/, std::int32_t /*dispatchID*/) const
{
    return false;
}

Remote::DispatchResult Remote::Object::invoke(DispatchMessage& /*message*/)
{
    return kDispatchNotHandled;
}

bool Remote::Object::publish()
{
    LocalNode* node = LocalNode::instance();
    return node && node->addObject(this);
}

bool Remote::Object::withdraw()
{
    LocalNode* node = LocalNode::instance();
    return node && node->removeObject(this);
}

bool Remote::Object::isPublished() const
{
    LocalNode* node = LocalNode::instance();
    return node && node->contains(this);
}

bool Remote::Object::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    const auto* object = castObject<Object>(const_cast<CmObject*>(other));
    return object && object->m_reference.getNodeID() == m_reference.getNodeID()
        && object->m_reference.getObjectID() == m_reference.getObjectID();
}

// Uses the object ID alone. Equal objects share it and so hash alike; objects that differ just in
// node ID collide, and isEqual tells them apart.
std::uint32_t Remote::Object::hash(std::uint32_t tableSize) const
{
    char digits[FUID::kPlainTextSize];
    m_reference.getObjectID().toString(digits);
    return CmString(digits).hash(tableSize);
}

IPtr<CmObject> Remote::Object::clone() const
{
    return adopt(static_cast<CmObject*>(new Object(*this)));
}
