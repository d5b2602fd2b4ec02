#pragma once

#include "core/base/IPtr.h"
#include "core/threads/FLock.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/objects/Object.h"
#include "remote/stubs/RemoteInterface.h"

#include <cstdint>
#include <vector>

namespace RemoteVUX {

class IValue2Impl;

// Lets a client poll for the values it watches instead of being called: it registers value
// adapters of this node under IDs of its own, and each poll answers the IDs and values of those the
// host changed since the last poll (null when none did), clearing the marks. A value watched under
// two IDs is marked under the first only. A host value that goes away leaves the list at once.
//
// The handler is published when made and belongs to the client's node once handed out; when that
// node goes it is withdrawn: it stops following every value at once, and a posted "SelfRelease"
// message keeps it until the main thread's next pass, after which the last reference ends it.
//
// Threads: the remote methods on the call threads; change notices on the host's notifying thread
// with the adapter's lock held. The handler's lock guards the list and is held only for a walk of
// it, never while an adapter is called: an adapter's lock comes before it. A change notice waits
// for the lock rather than drop the change, so a change made during a poll is reported by the next.
class RemoteValueUpdateHandlerImpl : public Remote::Object, public Remote::SkeletonOf<IRemoteValueUpdateHandler> {
    DECLARE_FOBJECT_CLASS(RemoteValueUpdateHandlerImpl, Remote::Object, "RemoteValueUpdateHandlerImpl")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    // Room made for this many values when the handler is made.
    static constexpr std::size_t kReservedValues = 200;
    static constexpr const char* kSelfReleaseMessage = "SelfRelease";

    // Made published on the local node.
    RemoteValueUpdateHandlerImpl();

    // The handler's interface and the dispatch part; other IDs through the base.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // Calls for the handler's interface go to the dispatcher; other interfaces 3.
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    // IRemoteValueUpdateHandler. Only value adapters of this node are taken (checked by type); the
    // same value or ID may be added any number of times.
    bool addValue(IValue2* value, std::int32_t id) override;
    bool removeValue(std::int32_t id) override;
    ValueUpdateCollection* getUpdates() override;

    // From the value adapters: 1 marks the first entry of the host value; 2 and 3 remove every
    // entry of it; other messages are ignored.
    using CmObject::update;
    void update(FUnknown* changed, std::int32_t message) override;
    // Message 3 (the client's node went): stops following every value and posts kSelfReleaseMessage.
    void changed(std::int32_t message) override;
    // kSelfReleaseMessage: the posted message lets go of the handler; others go to the base.
    [[nodiscard]] bool handleMessage(IMessage2& message) override;

    // How many values the handler follows.
    [[nodiscard]] std::int32_t countValues() const;

protected:
    ~RemoteValueUpdateHandlerImpl() override;

private:
    struct Value {
        IPtr<IValue2Impl> adapter;
        // The host value the adapter wrapped when added, compared by identity only; null when none.
        FUnknown* hostValue = nullptr;
        std::int32_t id = 0;
        bool changed = false;
    };

    // Every entry leaves its adapter's dependents, outside the lock.
    void stopFollowing(std::vector<Value>& entries);

    mutable FLock m_lock { "FLock" };
    std::vector<Value> m_entries;
};

} // namespace RemoteVUX
