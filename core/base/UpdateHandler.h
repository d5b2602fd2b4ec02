#pragma once

#include "core/base/FObject.h"
#include "core/base/IUpdateHandler.h"
#include "core/base/IUpdateManager.h"
#include "core/base/MetaClass.h"
#include "core/detail/DeferredQueue.h"
#include "core/detail/PointerTable.h"
#include "core/detail/UpdateRecords.h"
#include "core/threads/FLock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The process's registry of dependents: remembers which IDependent wants to hear of which object's
// changes, tells them at once (triggerUpdates), or queues a change once (deferUpdates) until the
// main thread's timer delivers the queue (triggerDeferredUpdates). Dependents are stored outside
// the objects, under each object's FUnknown identity, so any interface pointer of an object reaches
// the same dependents; no reference is held on objects or dependents.
//
// The first handler made becomes globalUpdateHandler, through which every FObject reaches it, and
// withdraws from it when destroyed.
//
// Threads: every operation may be called from any thread. Dependents and updateDone are called on
// the thread that delivers, without the handler's lock held: they may add and remove dependents,
// change other objects and defer changes. A dependent removed during a delivery on the same thread
// is not called afterwards; one added is called from the next delivery on. From another thread,
// removal stops every call that has not begun yet; a dependent therefore stays alive until no
// delivery to it can still be running.
//
// Results: kResultOk, or kResultFalse for a null argument or an object without identity (one that
// does not answer FUnknown).
class UpdateHandler : public FObject, public IUpdateHandler, public IUpdateManager {
    DECLARE_FOBJECT_CLASS(UpdateHandler, FObject, "UpdateHandler")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    enum class UpdateDone { Call, Suppress };
    // A delivery to at most this many dependents allocates nothing for its copy of them.
    static constexpr std::int32_t kInlineDependents = 1024;

    // The process's handler, borrowed; null when it was never made (create false) or the module
    // unloaded.
    [[nodiscard]] static UpdateHandler* instance(bool create);

    UpdateHandler();
    ~UpdateHandler() override;

    // Answers IUpdateHandler and IUpdateManager, everything else as FObject.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    using FObject::addDependent;
    using FObject::removeDependent;

    // Adding a pair twice makes two entries: the dependent hears each change twice.
    [[nodiscard]] ResultCode addDependent(FUnknown* object, IDependent* dependent) override;
    // With both: removes every entry of the pair. With a null dependent: every dependent of the
    // object. With a null object: the dependent from every object. An object left without
    // dependents loses its queued deferred changes. kResultFalse when both are null.
    [[nodiscard]] ResultCode removeDependent(FUnknown* object, IDependent* dependent) override;
    // doTriggerUpdates calling updateDone.
    [[nodiscard]] ResultCode triggerUpdates(FUnknown* object, std::int32_t message) override;
    // Queues the pair for deferred delivery unless it is queued already. An object without
    // dependents queues nothing: its updateDone is called at once (not for kMessageDestroyed),
    // under the handler's lock.
    [[nodiscard]] ResultCode deferUpdates(FUnknown* object, std::int32_t message) override;
    // Drops every queued deferred change of the object. FObject's destructor calls it.
    [[nodiscard]] ResultCode cancelUpdates(FUnknown* object) override;
    // Delivers the queued changes of the object, or of every object when it is null, in the order
    // queued. One call delivers the changes queued before it began: those deferred meanwhile
    // (also by the dependents it tells) wait for the next call, as do changes of an object whose
    // delivery is under way, which go to the end of the queue. An object whose destruction has begun
    // is never told of. Always kResultOk.
    [[nodiscard]] ResultCode triggerDeferredUpdates(FUnknown* object) override;

    // Tells every dependent of the object, in the order they were added, then calls the object's
    // updateDone unless the message is kMessageDestroyed or updateDone is Suppress (also when it
    // has no dependents). kResultFalse when the object had no dependents or no identity.
    [[nodiscard]] ResultCode doTriggerUpdates(FUnknown* object, std::int32_t message, UpdateDone updateDone);

private:
    class Delivery;
    using ObjectRecord = Core::detail::Update::ObjectRecord;
    struct Found {
        FUnknown* identity = nullptr;
        ObjectRecord* record = nullptr;
    };

    // What lockAndFind does with the lock for an object it knows nothing of.
    enum class IfUnknown { Lock, LeaveUnlocked };

    // Takes the lock: the object's identity (null when it has none) and its record (null when it
    // has none). The lock is held on return, except with LeaveUnlocked for an object without
    // identity, or one that is its own identity and has no record.
    [[nodiscard]] Found lockAndFind(FUnknown* object, std::unique_lock<FLock>& locked, IfUnknown ifUnknown);
    // lockAndFind for an object not known by this pointer: asks it for its identity.
    [[nodiscard]] Found findAsked(FUnknown* object, std::unique_lock<FLock>& locked, IfUnknown ifUnknown);
    [[nodiscard]] bool isInProgressLocked(FUnknown* identity) const;
    void cancelLocked(FUnknown* identity, ObjectRecord& record);
    // For a record whose last queued change went: its FObject part leads to it no more.
    void forgetObjectPartLocked(ObjectRecord& record);
    void clearFromDeliveriesLocked(FUnknown* identity, const IDependent* dependent);
    void deliverDeferred(FUnknown* only);

    FLock m_lock { "FLock" };
    // Every object with dependents or queued changes, under its identity.
    Core::detail::PointerTable<FUnknown, ObjectRecord> m_records;
    // The identities of objects with queued changes whose FObject part is not their identity, by
    // that part: FObject's destructor can ask only with it, once the object's own answers are gone.
    Core::detail::PointerTable<FUnknown, FUnknown*> m_identityOfObjectPart;
    Core::detail::DeferredQueue m_deferred;
    // Each record belongs to its delivery, which enters and removes it.
    std::vector<Core::detail::Update::UpdateData*> m_inProgress;
    std::uint64_t m_round = 0;

    // The class registry's record under the IUpdateHandler ID: hands out the handler (made on
    // first use) with a reference for the caller, null once the module's singletons are gone.
    static FUnknown* createHandlerInterface();
    static const MetaClass kHandlerIdRecord;

    static inline std::atomic<UpdateHandler*> s_instance = nullptr;
};
