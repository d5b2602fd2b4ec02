#pragma once

#include "objects/CmObject.h"
#include "objects/CmUID.h"
#include "remote/objects/IDispatch.h"
#include "remote/objects/Reference.h"

#include <cstdint>
#include <mutex>

namespace Remote {

// An object that other nodes may call. It carries its own reference (node ID, object ID, name,
// type info), given once when it is first published, and the ID of the node it was handed out to
// (its owner), so that it is withdrawn when that node goes.
//
// Equality and hash go by node ID and object ID: the local node's table holds at most one object
// per pair.
//
// Threads: the reference is written before the object is published and read freely afterwards;
// the owner node ID is guarded, as the thread that returns the object to a caller sets it while a
// departing node's clean-up may read it.
class Object : public CmObject, public IDispatch {
    DECLARE_CMOBJECT_CLASS(Object, CmObject, "Object")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    // The name is copied; null gives an empty name.
    explicit Object(const char* name = nullptr);

    // The IDispatch ID answers the dispatch part; every other ID goes to FObject.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // Borrowed from the object.
    [[nodiscard]] const Reference& getReference() const { return m_reference; }
    [[nodiscard]] Reference& getReference() { return m_reference; }
    // A copy: empty when the object was handed out to no node.
    [[nodiscard]] CmUID getOwnerNode() const;

    virtual void setOwnerNode(const FUID& nodeID);
    // Whether the method must run on the main thread; false here.
    [[nodiscard]] virtual bool needsMainThread(const FUID& iid, std::int32_t dispatchID) const;
    // Runs a call; 3 (not handled) here.
    DispatchResult invoke(DispatchMessage& message) override;

    // Enters the object in the local node's table (giving it IDs and type info when it has none);
    // false once the local node was shut down.
    [[nodiscard]] bool publish();
    // Tells the dependents the object is about to go, then leaves the table; false when it was
    // not there (or the local node was shut down).
    bool withdraw();
    // Whether the local node's table holds this very object.
    [[nodiscard]] bool isPublished() const;

    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] std::uint32_t hash(std::uint32_t tableSize) const override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    Object(const Object& other);

private:
    Reference m_reference;
    mutable std::mutex m_ownerLock;
    CmUID m_ownerNode;
};

} // namespace Remote
