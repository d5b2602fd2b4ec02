#pragma once

#include "core/base/IPtr.h"
#include "objects/CmObject.h"
#include "remote/bindings/ProtocolHandler.h"
#include "remote/calls/RemoteCallManager.h"
#include "remote/node/Node.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace Remote {

class DispatchMessage;
class Object;

// Told of nodes as they come and go (main thread for the binding's nodes).
class INodeListener {
public:
    virtual void nodeConnected(Node* node) = 0;
    virtual void nodeDisconnected(Node* node) = 0;

protected:
    ~INodeListener() = default;
};

// The call filter: asked before every incoming call runs; false refuses it.
class ISendReceiveHook {
public:
    virtual bool acceptCall(Object* target, DispatchMessage& message, const FUID& senderNodeID) = 0;

protected:
    ~ISendReceiveHook() = default;
};

// The process's table of connected nodes. It makes and starts the protocol binding, turns the
// ports the binding opens into nodes (a peer's node ID must be a valid ID other than this node's),
// tells its listeners, runs every incoming call against this node's objects and holds the time-out
// of queued calls, read from the time-out file when the manager is made (absent, unreadable or not
// a positive number: 15000 ms).
//
// An incoming call runs only when its claimed sender is a connected node whose address is the
// connection's peer, its target is an object served here, and the call filter accepts it.
//
// Threads: start, terminate, ports opened and closed on the main thread; calls on the binding's
// threads; findNode and the settings from any thread. No lock of the manager is held while a
// listener is told or a call runs.
class NodeManager : public CmObject, public IProtocolListener, public INodeDirectory {
    DECLARE_CMOBJECT_CLASS(NodeManager, CmObject, "NodeManager")

    static constexpr const char* kDefaultTimeOutFile = "/rot_timeout.txt";
    static constexpr std::int32_t kDefaultCallTimeoutMs = 15000;

    // The manager, made and started on first use (borrowed); null after the module unloaded.
    [[nodiscard]] static NodeManager* instance();
    // The manager when one exists (borrowed), without making one.
    [[nodiscard]] static NodeManager* current();
    // Removes every node (the listeners hear of each), stops and releases the binding, deletes the
    // manager and the local node. The next instance() starts afresh.
    static void terminate();

    // Class-registry name of the binding the next start makes (empty: the HTTP binding).
    static void setBindingClassName(const char* name);
    [[nodiscard]] static std::string getBindingClassName();
    // The file the next manager reads its call time-out from (tests point it elsewhere).
    static void setTimeOutFilePath(const char* path);
    [[nodiscard]] static std::string getTimeOutFilePath();
    // The call time-out a file gives: the first number of its first line when above 0, else 15000.
    [[nodiscard]] static std::int32_t readTimeOutFile(const char* path);

    [[nodiscard]] IPtr<ProtocolHandler> getBinding() const;
    // Borrowed; set once at initialize, before calls arrive.
    void setSendReceiveHook(ISendReceiveHook* hook) { m_hook.store(hook); }
    [[nodiscard]] ISendReceiveHook* getSendReceiveHook() const { return m_hook.load(); }
    void setTimeOutCallback(IRemoteCallTimeOutCallback* callback);
    [[nodiscard]] IPtr<IRemoteCallTimeOutCallback> getTimeOutCallback() const;
    void setCallTimeout(std::int32_t timeoutMs) { m_callTimeoutMs.store(timeoutMs); }
    [[nodiscard]] std::int32_t getCallTimeout() const { return m_callTimeoutMs.load(); }

    // Borrowed until removed.
    void addNodeListener(INodeListener* listener);
    void removeNodeListener(INodeListener* listener);

    // The first connected node of the ID, with a reference; empty when none or shut down.
    [[nodiscard]] IPtr<Node> findNode(const FUID& nodeID) override;
    // Connects the node (its factory proxy), enters it and tells the listeners; false when shut
    // down or entered already.
    bool addNode(Node* node);
    // Takes the node out, tells the listeners, drops its port and withdraws its objects; false
    // when it was not in the table (a second removal tells nobody).
    bool removeNode(Node* node);
    // The nodes now, each with a reference.
    [[nodiscard]] std::vector<IPtr<Node>> getNodes() const;
    [[nodiscard]] bool isShutDown() const { return m_shutDown.load(); }

    // --- IProtocolListener.
    [[nodiscard]] const TextAttributes& getAttributes() const override { return m_attributes; }
    [[nodiscard]] DispatchResult handleCall(FStream& request, FStream& reply, const char* peerHost) override;
    void portOpened(ProtocolPort* port) override;
    void portClosed(ProtocolPort* port) override;

    NodeManager();
    ~NodeManager() override;

private:
    void start();
    void shutDown();
    // Whether the claimed sender is a connected node at the peer's address.
    [[nodiscard]] bool isConnectedSender(const CmUID& sender, const char* peerHost);
    [[nodiscard]] std::vector<INodeListener*> listeners();

    TextAttributes m_attributes;
    std::atomic<ISendReceiveHook*> m_hook { nullptr };
    std::atomic<std::int32_t> m_callTimeoutMs { kDefaultCallTimeoutMs };
    mutable std::mutex m_settingsLock;
    IPtr<IRemoteCallTimeOutCallback> m_timeOutCallback;
    IPtr<ProtocolHandler> m_binding;
    mutable std::shared_mutex m_nodeLock;
    std::vector<IPtr<Node>> m_nodes;
    std::atomic<bool> m_shutDown { false };
    bool m_started = false;
    // Held while listeners are told, so that notices come one at a time and in order; re-entrant
    // for a listener that adds or removes a node or a listener.
    std::recursive_mutex m_listenerLock;
    std::vector<INodeListener*> m_listeners;

    static inline std::atomic<NodeManager*> s_instance { nullptr };
};

} // namespace Remote
