/*
 * Keeps the table of remote objects, keyed by node ID and object ID, holding this node's own
 * objects and proxies for those of other nodes. addObject completes an object's reference and
 * enters it, resolve turns a reference into an entry and makes a proxy when needed, and invoke
 * finds the target and passes the message on. The table, the ID with the name, and the factory
 * each have their own lock. References taken out of the table are dropped after its lock is
 * released, since an object's end may call back here. After shutDown() adding and removing are
 * refused.
 */
#include "remote/node/LocalNode.h"

#include "core/base/Singleton.h"
#include "objects/CmArray.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/objects/Object.h"
#include "remote/stubs/ObjectStub.h"
#include "remote/stubs/StubFactory.h"

#include <vector>

// Holds the lock for reading as long as it lives. Copying is off because each copy would unlock
// once more.
struct Remote::LocalNode::ReadLocked {
    explicit ReadLocked(FRwLock& lock)
        : m_lock(lock)
    {
        m_lock.lockRead();
    }
    ~ReadLocked() { m_lock.unlockRead(); }
    ReadLocked(const ReadLocked&) = delete;
    ReadLocked& operator=(const ReadLocked&) = delete;
    FRwLock& m_lock;
};

struct Remote::LocalNode::WriteLocked {
    explicit WriteLocked(FRwLock& lock)
        : m_lock(lock)
    {
        m_lock.lockWrite();
    }
    ~WriteLocked() { m_lock.unlockWrite(); }
    WriteLocked(const WriteLocked&) = delete;
    WriteLocked& operator=(const WriteLocked&) = delete;
    FRwLock& m_lock;
};

namespace {
// Reads the key from the object's reference at this moment. The two IDs must not change while the
// object is in the table, or a lookup by object misses its entry.
std::pair<FUID, FUID> keyOf(const Remote::Object& object)
{
    return { object.getReference().getNodeID(), object.getReference().getObjectID() };
}
} // namespace

Remote::LocalNode* Remote::LocalNode::instance()
{
    return processObject(s_instance);
}

void Remote::LocalNode::deleteInstance()
{
    LocalNode* node = s_instance.load();
    if (!node)
        return;
    // Shut down while the instance is still the current one, so that objects ending here find
    // it refusing changes instead of making a new node.
    node->shutDown();
    // The pointer is cleared before the delete, and only if it still names this node.
    if (s_instance.compare_exchange_strong(node, nullptr))
        delete node;
}

Remote::LocalNode::LocalNode()
{
    static_cast<void>(m_nodeID.generate()); // a failed draw leaves the empty ID, set again at initialize
}

Remote::LocalNode::~LocalNode()
{
    shutDown();
}

void Remote::LocalNode::shutDown()
{
    std::map<Key, IPtr<Object>> released;
    IPtr<RemoteFactory> factory;
    {
        WriteLocked locked(m_lock);
        // Set under the write lock together with the swap, so that no entry can slip in between or
        // after.
        m_shutDown.store(true);
        released.swap(m_table);
    }
    {
        // The flag is already set by now. getRemoteFactory checks it under this same lock, so it
        // either stored its factory earlier, and that one is taken here, or makes none.
        std::lock_guard locked(m_factoryLock);
        factory = std::move(m_factory);
        m_factory = nullptr;
    }
    // The entries end here, outside the lock, unless others hold them.
}

CmUID Remote::LocalNode::getNodeID() const
{
    std::lock_guard locked(m_propertiesLock);
    return m_nodeID;
}

// Objects entered earlier keep the node ID in their references and keys, so the ID should be set
// before the first object is added.
void Remote::LocalNode::setNodeID(const FUID& nodeID)
{
    std::lock_guard locked(m_propertiesLock);
    m_nodeID.assign(nodeID);
}

std::string Remote::LocalNode::getName() const
{
    std::lock_guard locked(m_propertiesLock);
    return m_name;
}

void Remote::LocalNode::setName(const char* name)
{
    std::lock_guard locked(m_propertiesLock);
    m_name = name ? name : "";
}

IPtr<Remote::Object> Remote::LocalNode::findObject(const Reference& reference) const
{
    return findObject(reference.getNodeID(), reference.getObjectID());
}

IPtr<Remote::Object> Remote::LocalNode::findObject(const FUID& nodeID, const FUID& objectID) const
{
    // The result is copied while the lock is held, so its reference keeps the object alive even if
    // the entry is removed right afterwards.
    ReadLocked locked(m_lock);
    auto found = m_table.find(Key { nodeID, objectID });
    return found == m_table.end() ? IPtr<Object>() : found->second;
}

// With local node A and sender B, references to A and B pass and one to C is refused; an empty
// sender ID skips that test. A known object comes from the table, and an unknown one of another
// node gets a proxy, built without holding the table's lock.
IPtr<Remote::Object> Remote::LocalNode::resolve(const Reference& reference, const FUID& senderNodeID)
{
    const FUID& nodeID = reference.getNodeID();
    const CmUID localID = getNodeID();
    if (!nodeID.isValid())
        return {};
    // A peer may name objects of this node and its own, never a third node's.
    if (senderNodeID.isValid() && nodeID != localID && nodeID != senderNodeID)
        return {};
    if (IPtr<Object> found = findObject(reference))
        return found;
    // An object of this node that is not in the table cannot be reached, and a proxy to oneself
    // would have nothing behind it.
    if (nodeID == localID)
        return {};
    const StubFactory::StubClassList* classes = StubFactory::getStubClasses();
    if (!classes)
        return {};
    IPtr<ObjectStub> proxy = StubFactory::createObjectStub(*classes, reference);
    if (!proxy)
        return {};
    // Set before the proxy enters the table, so that removeObjectsOfNode can match it by owner
    // from the start.
    proxy->setOwnerNode(nodeID);
    if (!addObject(proxy.get()))
        return {};
    // Another thread may have entered a proxy for the same object meanwhile: the table's stays.
    if (IPtr<Object> entered = findObject(reference))
        return entered;
    // Reached when the entry was removed again in between; the caller still gets the proxy made
    // here.
    return IPtr<Object>(static_cast<Object*>(proxy.get()));
}

// Fills in the missing parts of the reference first, because the key is built from them, and does
// so outside the table's lock because queryInterface runs the object's own code. The result is
// also true when the key was taken already: the earlier entry stays, which is why resolve looks
// the object up again.
bool Remote::LocalNode::addObject(Object* object)
{
    if (!object || isShutDown())
        return false;
    Reference& reference = object->getReference();
    if (!reference.getNodeID().isValid())
        reference.setNodeID(getNodeID());
    if (!reference.getObjectID().isValid()) {
        FUID objectID;
        if (!objectID.generate())
            return false;
        reference.setObjectID(objectID);
    }
    if (!reference.getTypeInfo()) {
        auto typeInfo = makeObject<TypeInfo>();
        if (const StubFactory::StubClassList* classes = StubFactory::getStubClasses())
            for (const StubFactory::StubClass& stubClass : *classes) {
                // A successful query hands over a reference, given back at once because only the
                // yes or no matters. Several stub classes may share an interface, hence the test
                // before adding it.
                void* answered = nullptr;
                if (static_cast<CmObject*>(object)->queryInterface(stubClass.iid, &answered) == kResultOk && answered) {
                    static_cast<FUnknown*>(answered)->release();
                    if (!typeInfo->hasInterface(stubClass.iid))
                        typeInfo->addInterface(stubClass.iid);
                }
            }
        reference.setTypeInfo(typeInfo.get());
    }
    WriteLocked locked(m_lock);
    // The check at the top may be out of date by now. This one holds until the insert, as
    // shutDown() needs the same lock to set the flag.
    if (isShutDown())
        return false;
    m_table.try_emplace(keyOf(*object), IPtr<Object>(object));
    return true;
}

bool Remote::LocalNode::removeObject(Object* object)
{
    if (!object)
        return false;
    // Dependents are told before the lock is taken and before the lookup, so they hear of it even
    // when the object turns out not to be in the table.
    object->changed(IDependent::kMessageWillDestroy);
    IPtr<Object> removed;
    {
        WriteLocked locked(m_lock);
        if (isShutDown())
            return false;
        auto found = m_table.find(keyOf(*object));
        if (found == m_table.end())
            return false;
        removed = std::move(found->second);
        m_table.erase(found);
    }
    return true; // the table's reference goes with `removed`, outside the lock
}

bool Remote::LocalNode::removeUnknown(FUnknown* unknown)
{
    return removeObject(castObject<Object>(unknown));
}

// Compares addresses as well as keys: another object entered under the same IDs does not count.
bool Remote::LocalNode::contains(const Object* object) const
{
    if (!object)
        return false;
    ReadLocked locked(m_lock);
    auto found = m_table.find(keyOf(*object));
    return found != m_table.end() && found->second.get() == object;
}

void Remote::LocalNode::removeObjectsOfNode(Node& node)
{
    node.setFlag(Node::kDisconnected, true);
    node.close();
    const CmUID nodeID = node.getNodeID();
    std::vector<IPtr<Object>> removed;
    {
        WriteLocked locked(m_lock);
        const Object* factoryProxy = castObject<Object>(node.getFactory());
        // Matches are copied out first, because erasing inside this loop would invalidate its
        // iterator. The proxy of the node's factory is left in the table.
        for (const auto& [key, object] : m_table) {
            if (object.get() == factoryProxy)
                continue;
            // The owner is tested too, for objects whose reference names one node while they
            // belong to another.
            if (key.first == nodeID || object->getOwnerNode() == nodeID)
                removed.push_back(object);
        }
        for (const IPtr<Object>& object : removed)
            object->changed(IDependent::kMessageWillDestroy);
        // Each entry is looked up again and compared by address, so one that is gone or now holds
        // another object is left alone.
        for (const IPtr<Object>& object : removed) {
            auto found = m_table.find(keyOf(*object));
            if (found != m_table.end() && found->second.get() == object.get())
                m_table.erase(found);
        }
    }
    // The table's references end with `removed`, outside the lock.
}

bool Remote::LocalNode::collectOwnedObjects(
    const FUID& iid, const char* className, const FUID& ownerNodeID, CmArray& objects) const
{
    // Emptied first, so that the result speaks for this call alone.
    objects.removeAll();
    ReadLocked locked(m_lock);
    for (const auto& [key, object] : m_table) {
        if (!object->isTypeOf(className, true) || object->getOwnerNode() != ownerNodeID)
            continue;
        void* answered = nullptr;
        if (static_cast<CmObject*>(object.get())->queryInterface(iid, &answered) != kResultOk || !answered)
            continue;
        // The query's reference is not needed further: the table keeps the object alive while the
        // lock is held.
        static_cast<FUnknown*>(answered)->release();
        CmObject* element = object.get();
        if (objects.getOwnership() != Ownership::Adopt) {
            static_cast<void>(objects.add(element)); // a refused add leaves the array as it was
            continue;
        }
        element->addRef(); // the array adopts one reference for the caller
        if (!objects.add(element))
            element->release();
    }
    return !objects.isEmpty();
}

Remote::DispatchResult Remote::LocalNode::invoke(const Reference& target, DispatchMessage& message)
{
    // This reference keeps the target alive through the call. The table's lock is free again by
    // then, so the call may itself add or remove objects.
    IPtr<Object> object = findObject(target);
    if (!object)
        return kDispatchNoObject;
    return object->invoke(message);
}

// The returned pointer is borrowed: the node holds the reference until shutDown(). Creating the
// factory under its lock makes threads that ask at the same time share one.
Remote::RemoteFactory* Remote::LocalNode::getRemoteFactory()
{
    IPtr<RemoteFactory> factory;
    {
        std::lock_guard locked(m_factoryLock);
        if (isShutDown())
            return nullptr;
        if (m_factory)
            return m_factory.get();
        factory = makeObject<RemoteFactory>();
        m_factory = factory;
    }
    // Published outside the factory lock: publishing takes the table's lock.
    if (!factory->publish())
        return nullptr;
    return factory.get();
}
