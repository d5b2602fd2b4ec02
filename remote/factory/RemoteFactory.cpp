/*
 * Serves a node's class list to its peers and ends the life of what it created for them. Creation
 * looks up a class ID, runs its function and publishes the result; release finds the object again
 * and withdraws it if the caller's node matches the object's owner. That owner is the one
 * DispatchMessage::getReturnValue sets when an object is returned to a sender. Calls from peers
 * enter through invoke, which handles the release itself and leaves the rest to the dispatcher.
 */
#include "remote/factory/RemoteFactory.h"

#include "objects/CmLinkedList.h"
#include "remote/node/LocalNode.h"

namespace {
FUnknown* createSystemInfo(const FUID& /*classID*/)
{
    // The object reaches FUnknown both through CmObject and through its interface, so the cast
    // names one path.
    return static_cast<CmObject*>(new Remote::RemoteSystemInfo);
}

// The single type info of an object that serves one interface.
IPtr<Remote::TypeInfo> typeInfoOf(const FUID& iid)
{
    auto typeInfo = makeObject<Remote::TypeInfo>();
    typeInfo->addInterface(CmUID(iid));
    return typeInfo;
}
} // namespace

Remote::RemoteFactory* Remote::RemoteFactory::instance()
{
    LocalNode* node = LocalNode::instance();
    return node ? node->getRemoteFactory() : nullptr;
}

Remote::RemoteFactory::RemoteFactory()
    : Object(kName)
{
    getReference().setObjectID(kObjectID);
    getReference().setTypeInfo(typeInfoOf(IRemoteFactory::iid).get());
    // Entered first, so a class added later under the same ID is listed but never created.
    m_classes.push_back(Class { &createSystemInfo, IRemoteSystemInfo::iid });
}

void Remote::RemoteFactory::addClass(CreateFunction create, const FUID& classID)
{
    std::lock_guard locked(m_classesLock);
    m_classes.push_back(Class { create, classID });
}

CmContainer* Remote::RemoteFactory::getClasses()
{
    auto list = makeObject<CmLinkedList>();
    list->setOwnership(Ownership::Adopt);
    std::lock_guard locked(m_classesLock);
    for (const Class& entry : m_classes) {
        auto id = makeObject<CmUID>(entry.classID);
        // The local reference is given up only when the list accepted the ID; after a failed add
        // it is released here.
        if (list->add(id.get()))
            static_cast<void>(id.take()); // the list adopted it
    }
    return list.take();
}

FUnknown* Remote::RemoteFactory::createInstance(CmUID* classID)
{
    if (!classID)
        return nullptr;
    // The function is copied out under the lock and run after it, so a create function may itself
    // call addClass or getClasses without a deadlock.
    CreateFunction create = nullptr;
    {
        std::lock_guard locked(m_classesLock);
        for (const Class& entry : m_classes)
            if (entry.classID == *classID) {
                create = entry.create;
                break;
            }
    }
    FUnknown* created = create ? create(*classID) : nullptr;
    if (auto* object = castObject<Object>(created); object && !object->isPublished())
        static_cast<void>(object->publish()); // unpublished after shut-down: handed out all the same
    return created;
}

void Remote::RemoteFactory::releaseInstance(FUnknown* object)
{
    releaseInstanceFor(object, FUID());
}

void Remote::RemoteFactory::releaseInstanceFor(FUnknown* unknown, const FUID& callerNodeID)
{
    IPtr<Object> object;
    // A reference is resolved to the object published on this node; without a local node nothing
    // is found and the release ends quietly.
    if (auto* reference = castObject<Reference>(unknown)) {
        if (LocalNode* node = LocalNode::instance())
            object = node->findObject(*reference);
    } else {
        object = castObject<Object>(unknown);
    }
    if (!object || object.get() == this)
        return;
    const CmUID owner = object->getOwnerNode();
    // A valid caller must equal the owner: an object owned by node A stays when node B asks.
    // Without a valid caller ID, only an object that has no owner passes.
    if (callerNodeID.isValid() ? owner != callerNodeID : owner.isValid())
        return;
    static_cast<void>(object->withdraw()); // not published: nothing to release
}

ResultCode Remote::RemoteFactory::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IRemoteFactory>(this, iid, object))
        return kResultOk;
    return Object::queryInterface(iid, object);
}

Remote::DispatchResult Remote::RemoteFactory::invoke(DispatchMessage& message)
{
    if (message.getInterfaceID() != IRemoteFactory::iid)
        return kDispatchNotHandled;
    // Matches the index of releaseInstance in the method table of IRemoteFactory; the two must
    // change together.
    constexpr std::int32_t kReleaseInstance = 2;
    if (message.getDispatchID() != kReleaseInstance)
        return dispatch(message);
    // The release needs to know who asks; the generated dispatcher passes only the object.
    if (message.countArguments() != 1)
        return kDispatchWrongArguments;
    // The query adds a reference, which keeps the object alive through the withdrawal and is given
    // back below. An argument without an object gives null, and the call still answers
    // kDispatchOk.
    FUnknown* released = detail::queryValue<FUnknown>(message.getArgument(0));
    releaseInstanceFor(released, message.getSenderNodeID());
    if (released)
        released->release();
    return kDispatchOk;
}

Remote::RemoteSystemInfo::RemoteSystemInfo()
    : Object("RemoteSystemInfo")
{ }

Remote::SystemInfo* Remote::RemoteSystemInfo::getSystemInfo()
{
    auto info = makeObject<SystemInfo>();
    info->fill();
    return info.take();
}

ResultCode Remote::RemoteSystemInfo::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IRemoteSystemInfo>(this, iid, object))
        return kResultOk;
    return Object::queryInterface(iid, object);
}

Remote::DispatchResult Remote::RemoteSystemInfo::invoke(DispatchMessage& message)
{
    if (message.getInterfaceID() != IRemoteSystemInfo::iid)
        return kDispatchNotHandled;
    return dispatch(message);
}
