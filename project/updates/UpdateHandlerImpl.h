#pragma once

#include "core/base/IPtr.h"
#include "core/threads/FLock.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/objects/Object.h"
#include "remote/stubs/RemoteInterface.h"

#include <cstdint>
#include <vector>

namespace RemoteVUX {

class FHostClassWrapper;

// Lets a client follow host objects through the adapters that stand for them (project objects,
// devices, values: host-object adapters of this node). Each registration joins one adapter to one
// client dependent (a RemoteDependentWrapper, a host dependent of the adapter): ordinary change
// messages of the host object are queued (RemoteUpdater) and reach the client's update on the next
// push-thread tick; messages 2 and 3 (the host object goes away) reach it at once, and end the
// registration. A registration also ends with removeDependent, with the client's proxy going away
// (the handler is a dependent of every registered proxy) and with the handler.
//
// The object must be a host-object adapter (checked by type): the remote factory, a transport
// adapter, a client's proxy or any other object registers nothing. No duplicate test: the same
// pair registered twice is told twice.
//
// Threads: the remote methods on the call threads; change reports on the host's notifying thread
// with the adapter's lock held; the drain on the push thread. The handler's lock guards its list
// and is never held while an adapter or a client is called: an adapter's lock comes before it. The
// handler follows each client proxy once, however many of its registrations name it.
// A wrapper leaves its adapter's dependents before its last reference goes.
class UpdateHandlerImpl : public Remote::Object, public Remote::SkeletonOf<IRemoteUpdateHandler> {
    DECLARE_FOBJECT_CLASS(UpdateHandlerImpl, Remote::Object, "UpdateHandlerImpl")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    // One registration: the adapter (a reference), the client's dependent (a reference) and the
    // handler that made it (not counted; the handler outlives its listed wrappers).
    class RemoteDependentWrapper : public CmObject {
        DECLARE_FOBJECT_CLASS(RemoteDependentWrapper, CmObject, "RemoteDependentWrapper")

        RemoteDependentWrapper(FHostClassWrapper* object, IRemoteDependent* dependent, UpdateHandlerImpl* handler);

        [[nodiscard]] FHostClassWrapper* object() const { return m_object.get(); }
        [[nodiscard]] IRemoteDependent* dependent() const { return m_dependent.get(); }

        // From the adapter: the report goes to the client with the adapter as object.
        using CmObject::update;
        void update(FUnknown* changed, std::int32_t message) override;
        // The three fields, references added; not registered with the adapter.
        [[nodiscard]] IPtr<CmObject> clone() const override;

    protected:
        // Leaves the adapter's dependents (when still there), then lets go of both.
        ~RemoteDependentWrapper() override;

    private:
        IPtr<FHostClassWrapper> m_object;
        IPtr<IRemoteDependent> m_dependent;
        UpdateHandlerImpl* m_handler;
    };

    UpdateHandlerImpl();

    // The handler's interface and the dispatch part; other IDs through the base.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // Calls for the handler's interface go to the dispatcher; other interfaces 3.
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    // IRemoteUpdateHandler
    void addDependent(FUnknown* object, IRemoteDependent* dependent) override;
    void removeDependent(FUnknown* object, IRemoteDependent* dependent) override;
    IRemoteValueUpdateHandler* createValueUpdateHandler() override;

    // A wrapper's request to leave the list (its host object went); nothing when not listed.
    void removeWrapper(RemoteDependentWrapper* wrapper);
    // A registered client proxy goes (2 or 3): every registration of its dependent ends.
    using CmObject::update;
    void update(FUnknown* changed, std::int32_t message) override;

    // How many registrations the handler holds.
    [[nodiscard]] std::int32_t countRegistrations() const;

    // The host-object adapter behind an object argument (borrowed), or null for anything else.
    [[nodiscard]] static FHostClassWrapper* hostObjectAdapter(FUnknown* object);

protected:
    ~UpdateHandlerImpl() override;

private:
    // The erased wrappers let go: each leaves its adapter, outside the lock.
    void release(std::vector<IPtr<RemoteDependentWrapper>>& erased);
    // Under the lock: whether a listed wrapper has the dependent; the handler made a dependent of
    // the dependent's proxy (the process's update handler, which never calls out under its own
    // lock, keeps the pair); and let go of the proxies of erased wrappers that no listed one shares.
    [[nodiscard]] bool isListed(IRemoteDependent* dependent) const;
    void follow(IRemoteDependent* dependent);
    void unfollowUnlisted(const std::vector<IPtr<RemoteDependentWrapper>>& erased);

    mutable FLock m_lock { "FLock" };
    std::vector<IPtr<RemoteDependentWrapper>> m_wrappers;
};

} // namespace RemoteVUX
