#pragma once

#include "core/base/FUID.h"
#include "objects/CmObject.h"
#include "remote/dispatch/DispatchResult.h"

#include <mutex>

namespace Remote {

class DispatchMessage;
class ObjectStub;

// The client side of one remote interface of one object of another node: turns each method call
// into a DispatchMessage and hands it to its owner, the ObjectStub that stands for the object.
// While attached, queries go to the owner, so every interface of the remote object is reachable
// from any of its proxies. A proxy a client still holds after its owner ended is detached and
// answers every call with 4.
//
// Threads: any thread may call; attaching and detaching are guarded, and a call holds its owner
// for its duration.
class InterfaceStub : public CmObject {
    DECLARE_FOBJECT_CLASS(InterfaceStub, CmObject, "InterfaceStub")

    InterfaceStub() = default;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // The interface the proxy implements; the empty ID here.
    [[nodiscard]] virtual const FUID& getInterfaceID() const;
    // The pointer handed out for the interface; the proxy itself here.
    [[nodiscard]] virtual FUnknown* getInterface();

    // Hands the message to the owner; 4 when detached.
    DispatchResult invoke(DispatchMessage& message);

    [[nodiscard]] bool isAttached() const;

private:
    friend class ObjectStub;
    void attach(ObjectStub* owner);
    void detach();
    // The owner with a reference for the caller, or null when detached or ending.
    [[nodiscard]] IPtr<ObjectStub> lockOwner() const;

    mutable std::mutex m_ownerLock;
    ObjectStub* m_owner = nullptr; // not counted: the owner holds the proxy
};

} // namespace Remote
