/*
 * Carries calls to one peer process and keeps what is needed to reach it: name, address, ID, port
 * and a proxy of its remote factory. A call enters at invoke, which either passes it straight to
 * send or wraps it in a context that the node's call thread executes, and that context ends in
 * send as well. There the call becomes a binary record, goes out through the port and, if a reply
 * is wanted, comes back into the same message. Connecting publishes the factory proxy in the local
 * node's table, and disconnecting withdraws it after the peer's other objects. A separate slot
 * holds the directory through which a node is found by ID.
 */
#include "remote/node/Node.h"

#include "core/base/Singleton.h"
#include "files/streams/FMemoryStream.h"
#include "remote/binary/BinaryCallRecord.h"
#include "remote/bindings/ProtocolHandler.h"
#include "remote/calls/RemoteCallManager.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/node/LocalNode.h"
#include "remote/node/NodeManager.h"
#include "remote/objects/Object.h"
#include "remote/objects/Reference.h"
#include "remote/objects/TypeInfo.h"

#include <mutex>

namespace {
// The installed directory; a lookup holds the lock, so an uninstall waits for lookups under way.
struct DirectorySlot {
    std::mutex lock;
    Remote::INodeDirectory* directory = nullptr;
};
std::atomic<DirectorySlot*> s_directorySlot;
} // namespace

void Remote::installNodeDirectory(INodeDirectory* directory)
{
    if (DirectorySlot* slot = processObject(s_directorySlot)) {
        std::lock_guard locked(slot->lock);
        slot->directory = directory;
    }
}

void Remote::uninstallNodeDirectory(INodeDirectory* directory)
{
    if (DirectorySlot* slot = processObject(s_directorySlot)) {
        std::lock_guard locked(slot->lock);
        // The comparison matters when a new directory was installed before the old one left: the
        // late uninstall then leaves the new one in place.
        if (slot->directory == directory)
            slot->directory = nullptr;
    }
}

IPtr<Remote::Node> Remote::findConnectedNode(const FUID& nodeID)
{
    DirectorySlot* slot = processObject(s_directorySlot);
    if (!slot)
        return {};
    std::lock_guard locked(slot->lock);
    // The directory takes its own lock inside this call while the slot's lock is held. Code that
    // holds the directory's lock must therefore not install or uninstall, or the two threads could
    // wait for each other.
    return slot->directory ? slot->directory->findNode(nodeID) : IPtr<Node>();
}

const MetaClass Remote::Node::kMetaClass("Node", nullptr, nullptr, &CmObject::kMetaClass);

namespace {

// One call as the call thread runs it; the node is borrowed: whoever calls holds it until the
// call has returned.
class CallContext : public FObject, public Remote::IRemoteCallItemContext {
    DECLARE_FOBJECT_CLASS(CallContext, FObject, "RemoteCallItemContext")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    CallContext(Remote::Node& node, const Remote::Reference& target, Remote::DispatchMessage& message)
        : m_node(node)
        , m_target(target)
        , m_message(message)
    { }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<Remote::IRemoteCallItemContext>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }

    Remote::DispatchResult execute() override { return m_node.send(m_target, m_message); }
    void cancel() override
    {
        // With a binding, the abort is left to it, even when the node has no port; closing the
        // port is the fallback without one. Both are held by counted pointers, so a shutdown on
        // another thread cannot release them during the abort.
        Remote::NodeManager* manager = Remote::NodeManager::current();
        IPtr<Remote::ProtocolHandler> binding = manager ? manager->getBinding() : IPtr<Remote::ProtocolHandler>();
        IPtr<Remote::ProtocolPort> port = m_node.getPort();
        if (binding)
            binding->abortCall(port.get());
        else if (port)
            port->close();
    }
    std::int32_t getTimeOut() override
    {
        Remote::NodeManager* manager = Remote::NodeManager::current();
        return manager ? manager->getCallTimeout() : Remote::RemoteCallManager::kDefaultTimeOutMs;
    }

private:
    Remote::Node& m_node;
    // Target and message are references into the caller's invoke, not copies, so the reply lands
    // directly in the caller's message.
    const Remote::Reference& m_target;
    Remote::DispatchMessage& m_message;
};

} // namespace

Remote::Node::Node() = default;

// Takes no lock, since no other thread can know the node yet. An ID text that does not parse
// leaves the node ID as constructed, and a null port leaves every field at its default.
Remote::Node::Node(ProtocolPort* port)
{
    if (!port)
        return;
    const TextAttributes& attributes = port->getAttributes();
    m_name = attributes.get(TextAttributes::kName);
    m_address = attributes.get(TextAttributes::kAddress);
    FUID id;
    if (id.fromString(attributes.get(TextAttributes::kUniqueID).c_str()))
        m_nodeID.assign(id);
    m_port = port;
}

Remote::Node::~Node()
{
    // Joins the call thread, which has no call left: every caller held this node until its call
    // returned.
    m_callManager.reset();
}

std::string Remote::Node::getName() const
{
    std::lock_guard locked(m_lock);
    return m_name;
}

void Remote::Node::setName(std::string name)
{
    std::lock_guard locked(m_lock);
    m_name = std::move(name);
}

std::string Remote::Node::getAddress() const
{
    std::lock_guard locked(m_lock);
    return m_address;
}

void Remote::Node::setAddress(std::string address)
{
    std::lock_guard locked(m_lock);
    m_address = std::move(address);
}

IPtr<Remote::ProtocolPort> Remote::Node::getPort() const
{
    std::lock_guard locked(m_lock);
    return m_port;
}

void Remote::Node::setPort(ProtocolPort* port)
{
    // Declared outside the locked block because dropping the last reference runs the port's
    // destructor, and m_lock cannot be taken twice by one thread.
    IPtr<ProtocolPort> previous;
    {
        std::lock_guard locked(m_lock);
        previous = std::move(m_port);
        m_port = port;
    }
    // The previous port goes outside the lock.
}

FUnknown* Remote::Node::getFactory() const
{
    std::lock_guard locked(m_lock);
    return m_factoryProxy ? static_cast<CmObject*>(m_factoryProxy.get()) : nullptr;
}

IPtr<Remote::IRemoteFactory> Remote::Node::getRemoteFactory() const
{
    std::lock_guard locked(m_lock);
    return m_factory;
}

// A set m_factory is the mark of being connected, so a repeated call returns 0 at once. The lock
// is not held while the proxy is resolved and queried, as both reach into other objects; the two
// fields are stored together at the end, and a failure before that leaves them untouched.
std::int32_t Remote::Node::connect()
{
    {
        std::lock_guard locked(m_lock);
        if (m_factory)
            return 0;
    }
    LocalNode* local = LocalNode::instance();
    if (!local)
        return 1;
    auto typeInfo = makeObject<TypeInfo>();
    typeInfo->addInterface(IRemoteFactory::iid);
    const Reference reference(m_nodeID, CmUID(RemoteFactory::kObjectID), RemoteFactory::kName, typeInfo.get());
    IPtr<Object> proxy = local->resolve(reference, m_nodeID);
    if (!proxy)
        return 1;
    void* answered = nullptr;
    if (static_cast<CmObject*>(proxy.get())->queryInterface(IRemoteFactory::iid, &answered) != kResultOk || !answered)
        return 1;
    // The query already counted a reference for the caller; adopt takes it over instead of adding
    // another.
    IPtr<IRemoteFactory> factory = adopt(static_cast<IRemoteFactory*>(answered));
    std::lock_guard locked(m_lock);
    m_factoryProxy = proxy;
    m_factory = factory;
    return 0;
}

void Remote::Node::disconnect()
{
    IPtr<Object> proxy;
    IPtr<IRemoteFactory> factory;
    {
        std::lock_guard locked(m_lock);
        if (!m_factory)
            return;
    }
    if (LocalNode* local = LocalNode::instance()) {
        // Leaves the factory proxy in the table, which is why it is copied here and withdrawn on
        // its own below.
        local->removeObjectsOfNode(*this);
        std::lock_guard locked(m_lock);
        proxy = m_factoryProxy;
    }
    if (LocalNode* local = LocalNode::instance(); local && proxy)
        static_cast<void>(local->removeObject(proxy.get())); // gone already when the node was shut down
    // The members move into locals declared before this lock. Locals are destroyed in reverse
    // order, so the lock opens first and the last references go without it.
    std::lock_guard locked(m_lock);
    factory = std::move(m_factory);
    m_factory = nullptr;
    proxy = std::move(m_factoryProxy);
    m_factoryProxy = nullptr;
}

// Made on the first queued call, so a node that only sends directly never has one. The pointer
// stays valid for the node's lifetime, because only the destructor resets it.
Remote::RemoteCallManager* Remote::Node::callManager()
{
    std::lock_guard locked(m_callManagerLock);
    if (!m_callManager)
        m_callManager = std::make_unique<RemoteCallManager>();
    return m_callManager.get();
}

Remote::DispatchResult Remote::Node::invoke(const Reference& target, DispatchMessage& message)
{
    // With the default flags of 2, 2 & 2 is not 0 and every call is queued. After
    // setQueuesCalls(false) the flags are 0, and only calls from the main thread are queued.
    if ((getFlags() & kQueuesCalls) == 0 && !DefaultMainThreadDetector::isCallerMainThread())
        return send(target, message);
    // The caller holds this node until the call returns (ObjectStub keeps it for the call).
    IPtr<Node> kept(this);
    auto context = makeObject<CallContext>(*this, target, message);
    NodeManager* manager = NodeManager::current();
    IPtr<IRemoteCallTimeOutCallback> callback = manager ? manager->getTimeOutCallback() : nullptr;
    return callManager()->call(context.get(), callback.get());
}

Remote::DispatchResult Remote::Node::send(const Reference& target, DispatchMessage& message)
{
    // The counted copy keeps the port alive for the whole exchange, even if setPort(nullptr) runs
    // meanwhile; later calls then end here with kDispatchNoObject.
    IPtr<ProtocolPort> port = getPort();
    if (!port)
        return kDispatchNoObject;
    LocalNode* local = LocalNode::instance();
    if (!local)
        return kDispatchNoObject;
    auto request = makeObject<FMemoryStream>();
    auto reply = makeObject<FMemoryStream>();
    if (!BinaryCallRecord::writeCall(*request, local->getNodeID(), target, message))
        return kDispatchFailed;
    NodeManager* manager = NodeManager::current();
    const std::int32_t timeoutMs = manager ? manager->getCallTimeout() : RemoteCallManager::kDefaultTimeOutMs;
    const DispatchResult sent = port->send(*request, *reply, message.isReplyWanted(), timeoutMs);
    // One-way calls end here with the port's own result, and the reply stream is never read for
    // them.
    if (sent != kDispatchOk || !message.isReplyWanted())
        return sent;
    return BinaryCallRecord::readReply(*reply, m_nodeID, message);
}
