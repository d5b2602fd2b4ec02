#pragma once

#include "core/base/IPtr.h"
#include "core/threads/FRwLock.h"
#include "objects/CmUID.h"
#include "remote/node/Node.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

class CmArray;
class FUnknown;

namespace Remote {

class Object;
class Reference;
class RemoteFactory;

// This process's own node: its ID, its display name and the table of every object other nodes can
// reach, both the objects served here and the proxies held for objects of other nodes. The table
// holds one reference per entry and at most one object per (node ID, object ID).
//
// Threads: one reader/writer lock guards the table; the writer may read and write again, so
// notices sent while writing may publish or withdraw. The node manager's lock comes before it.
class LocalNode final : public INode {
public:
    static constexpr const char* kDefaultName = "Unknown Node";

    // The process's node, made on first use (borrowed); null after the module unloaded.
    [[nodiscard]] static LocalNode* instance();
    // Shuts the node down (nothing is added or removed afterwards), releases every entry and
    // deletes it; the next instance() makes a new node with a new ID.
    static void deleteInstance();

    LocalNode();
    ~LocalNode();
    LocalNode(const LocalNode&) = delete;
    LocalNode& operator=(const LocalNode&) = delete;

    [[nodiscard]] CmUID getNodeID() const override;
    void setNodeID(const FUID& nodeID);
    [[nodiscard]] std::string getName() const;
    void setName(const char* name);

    // The object a reference names: the table's entry, or a new proxy for an object of another
    // node (published here, owned by that node). Null for a reference to an unpublished local
    // object, an empty node ID, or (with a sender) a node other than this one and the sender's.
    [[nodiscard]] IPtr<Object> resolve(const Reference& reference, const FUID& senderNodeID = FUID());
    // The table's entry for the reference's IDs, or null; never creates anything.
    [[nodiscard]] IPtr<Object> findObject(const Reference& reference) const;
    [[nodiscard]] IPtr<Object> findObject(const FUID& nodeID, const FUID& objectID) const;

    // Publishes: fills empty IDs (this node's ID, a new random object ID) and a missing type info
    // (the registered interfaces the object answers, in registration order), then enters it
    // unless an equal object is there. False once shut down.
    [[nodiscard]] bool addObject(Object* object);
    // Tells the object's dependents it is about to go (always), then removes the equal entry;
    // true when one was removed.
    bool removeObject(Object* object);
    // removeObject for the object behind an interface pointer; false when it is no Remote::Object.
    bool removeUnknown(FUnknown* unknown);
    // Whether the table holds this very object.
    [[nodiscard]] bool contains(const Object* object) const;
    // A node went: marks it disconnected, closes it and withdraws every object of it or handed
    // out to it, except its factory proxy (the caller withdraws that afterwards).
    void removeObjectsOfNode(Node& node);
    // Empties the array, then appends the entries that answer the interface, are of the class and
    // are owned by the node (an adopting array gets a reference of its own for each); whether any
    // was found.
    [[nodiscard]] bool collectOwnedObjects(
        const FUID& iid, const char* className, const FUID& ownerNodeID, CmArray& objects) const;

    // Calls the published object the reference names; 4 when there is none.
    DispatchResult invoke(const Reference& target, DispatchMessage& message) override;

    // The node's remote factory, made and published on first use; null once shut down.
    [[nodiscard]] RemoteFactory* getRemoteFactory();

    [[nodiscard]] bool isShutDown() const { return m_shutDown.load(); }

private:
    using Key = std::pair<FUID, FUID>;
    struct ReadLocked;
    struct WriteLocked;

    // Releases every entry; nothing is added or removed afterwards.
    void shutDown();

    mutable std::mutex m_propertiesLock;
    CmUID m_nodeID;
    std::string m_name { kDefaultName };
    mutable FRwLock m_lock { "FRwLock" };
    std::map<Key, IPtr<Object>> m_table;
    std::atomic<bool> m_shutDown { false };
    std::mutex m_factoryLock;
    IPtr<RemoteFactory> m_factory;

    static inline std::atomic<LocalNode*> s_instance;
};

} // namespace Remote
