#pragma once

#include "core/base/IPtr.h"
#include "objects/CmObject.h"
#include "objects/CmUID.h"
#include "remote/dispatch/DispatchResult.h"

#include <atomic>
#include <cstdint>

namespace Remote {

class DispatchMessage;
class Reference;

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

// A node of another process, as the transports make it. Counted: proxies keep the node they call
// through.
//
// Threads: the ID is set before the node is announced; the flags may change from any thread.
class Node : public CmObject, public INode {
    DECLARE_FOBJECT_CLASS(Node, CmObject, "Node")

    // Flag bit: the node went; nothing is sent to it any more.
    static constexpr std::int32_t kDisconnected = 1;

    [[nodiscard]] CmUID getNodeID() const override { return m_nodeID; }
    void setNodeID(const FUID& nodeID) { m_nodeID.assign(nodeID); }

    [[nodiscard]] std::int32_t getFlags() const { return m_flags.load(); }
    void setFlag(std::int32_t flag, bool on)
    {
        if (on)
            m_flags.fetch_or(flag);
        else
            m_flags.fetch_and(~flag);
    }
    [[nodiscard]] bool isDisconnected() const { return (getFlags() & kDisconnected) != 0; }

    // Ends the connection; nothing here.
    virtual void close() { }
    // The proxy of the peer's remote factory, borrowed; null before the node connected.
    [[nodiscard]] virtual FUnknown* getFactory() const { return nullptr; }

private:
    CmUID m_nodeID;
    std::atomic<std::int32_t> m_flags { 0 };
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
