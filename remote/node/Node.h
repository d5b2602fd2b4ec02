#pragma once

#include "core/base/IPtr.h"
#include "objects/CmObject.h"
#include "objects/CmUID.h"
#include "remote/dispatch/DispatchResult.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Remote {

class DispatchMessage;
class IRemoteFactory;
class Object;
class ProtocolPort;
class Reference;
class RemoteCallManager;

// What every node offers: its ID and the way a call reaches an object on it. The local node
// serves its own table; a connected node carries the call to its peer.
class INode {
public:
    [[nodiscard]] virtual CmUID getNodeID() const = 0;
    // Runs or carries the call to the object the reference names; the message receives the
    // return value.
    virtual DispatchResult invoke(const Reference& target, DispatchMessage& message) = 0;

protected:
    ~INode() = default;
};

// A node of another process, as the transports make it: the peer's name, address and ID, the
// port through which calls reach it and, once connected, a proxy of its remote factory. Counted:
// proxies keep the node they call through.
//
// A call made on the main thread, or on a node that queues all its calls (the default until the
// owner says otherwise), runs on the node's call thread under the node manager's time-out; other
// calls are sent on the calling thread.
//
// Threads: the ID is set before the node is announced; everything else is guarded.
class Node : public CmObject, public INode {
    DECLARE_CMOBJECT_CLASS(Node, CmObject, "Node")

    // Flag bit: the node went; nothing is sent to it any more.
    static constexpr std::int32_t kDisconnected = 1;
    // Flag bit: every call goes through the call thread, whatever thread issues it.
    static constexpr std::int32_t kQueuesCalls = 2;

    Node();
    // Takes the peer's name, address and ID from the port's attributes and keeps the port.
    explicit Node(ProtocolPort* port);
    ~Node() override;

    [[nodiscard]] CmUID getNodeID() const override { return m_nodeID; }
    void setNodeID(const FUID& nodeID) { m_nodeID.assign(nodeID); }
    [[nodiscard]] std::string getName() const;
    void setName(std::string name);
    [[nodiscard]] std::string getAddress() const;
    void setAddress(std::string address);

    [[nodiscard]] std::int32_t getFlags() const { return m_flags.load(); }
    void setFlag(std::int32_t flag, bool on)
    {
        if (on)
            m_flags.fetch_or(flag);
        else
            m_flags.fetch_and(~flag);
    }
    [[nodiscard]] bool isDisconnected() const { return (getFlags() & kDisconnected) != 0; }
    void setQueuesCalls(bool queues) { setFlag(kQueuesCalls, queues); }

    [[nodiscard]] IPtr<ProtocolPort> getPort() const;
    // Keeps the port (null drops it).
    void setPort(ProtocolPort* port);

    // Makes the proxy of the peer's remote factory, published here and owned by the peer; 0 when
    // it is there.
    virtual std::int32_t connect();
    // Withdraws the node's objects and its factory proxy; nothing before connect.
    virtual void disconnect();
    // Runs the call on the call thread or at once (see above).
    DispatchResult invoke(const Reference& target, DispatchMessage& message) override;
    // Writes the call record, sends it through the port and reads the reply into the message:
    // kDispatchNoObject without port, the port's failure, or the reply's.
    virtual DispatchResult send(const Reference& target, DispatchMessage& message);
    // Batching one-way calls: nothing here.
    virtual void collectCalls(bool /*begin*/) { }
    // Ends the connection; nothing here.
    virtual void close() { }
    // The proxy object of the peer's remote factory, borrowed; null before the node connected.
    [[nodiscard]] virtual FUnknown* getFactory() const;
    // The peer's remote factory with a reference for the caller; null before the node connected.
    [[nodiscard]] IPtr<IRemoteFactory> getRemoteFactory() const;

private:
    [[nodiscard]] RemoteCallManager* callManager();

    CmUID m_nodeID;
    std::atomic<std::int32_t> m_flags { kQueuesCalls };
    mutable std::mutex m_lock;
    std::string m_name;
    std::string m_address;
    IPtr<ProtocolPort> m_port;
    IPtr<Object> m_factoryProxy;
    IPtr<IRemoteFactory> m_factory;
    std::mutex m_callManagerLock;
    std::unique_ptr<RemoteCallManager> m_callManager;
};

// Finds the connected node of an ID; the node manager installs itself as the one directory.
class INodeDirectory {
public:
    // The node with one reference for the caller, or empty when no connected node has the ID.
    [[nodiscard]] virtual IPtr<Node> findNode(const FUID& nodeID) = 0;

protected:
    ~INodeDirectory() = default;
};

// The directory is borrowed: whoever installs it uninstalls it (with the same pointer) before it
// goes; an uninstall of another directory does nothing.
void installNodeDirectory(INodeDirectory* directory);
void uninstallNodeDirectory(INodeDirectory* directory);
// Through the installed directory; empty without one.
[[nodiscard]] IPtr<Node> findConnectedNode(const FUID& nodeID);

} // namespace Remote
