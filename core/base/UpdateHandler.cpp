#include "core/base/UpdateHandler.h"

#include "core/base/IPtr.h"
#include "core/base/Singleton.h"
#include "core/detail/UpdateHandlerDelivery.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

// Borrowed: the caller holds the object. Null for null.
FUnknown* identityOf(FUnknown* object)
{
    return queryAs<FUnknown>(object).get();
}

void callUpdateDone(FUnknown* identity, std::int32_t message)
{
    if (message == IDependent::kMessageDestroyed)
        return;
    if (FObject* object = FObject::fromUnknown(identity))
        object->updateDone(message);
}

// For a deferred change, whose FObject was found when it was queued.
void callUpdateDone(const Core::detail::Update::DeferedChange& change)
{
    if (change.message != IDependent::kMessageDestroyed && change.asObject)
        change.asObject->updateDone(change.message);
}

// Called under the lock while the change was still queued: the object's destructor, which cancels
// its changes under the same lock, has not finished, so the object is still there. A count that is
// not positive after adding ours means that its destruction has begun. An FObject's count is reached
// without a virtual call, since its destructors may be rewriting its virtual table on another thread.
bool holdIfAlive(const Core::detail::Update::DeferedChange& change)
{
    if (!change.asObject) {
        change.object->addRef();
        return true;
    }
    if (static_cast<std::int32_t>(change.asObject->FObject::addRef()) > 0)
        return true;
    change.asObject->FObject::release();
    return false;
}

void letGo(const Core::detail::Update::DeferedChange& change)
{
    if (change.asObject)
        change.asObject->FObject::release();
    else
        change.object->release();
}

} // namespace

const MetaClass UpdateHandler::kHandlerIdRecord(
    nullptr, &UpdateHandler::createHandlerInterface, IUpdateHandler::iid.bytes());

UpdateHandler* UpdateHandler::instance(bool create)
{
    return singletonInstance(s_instance, create);
}

FUnknown* UpdateHandler::createHandlerInterface()
{
    UpdateHandler* handler = instance(true);
    if (!handler)
        return nullptr;
    handler->addRef();
    return static_cast<IUpdateHandler*>(handler);
}

UpdateHandler::UpdateHandler()
{
    IUpdateHandler* none = nullptr;
    globalUpdateHandler.compare_exchange_strong(none, this);
}

UpdateHandler::~UpdateHandler()
{
    IUpdateHandler* self = this;
    globalUpdateHandler.compare_exchange_strong(self, nullptr);
}

ResultCode UpdateHandler::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IUpdateHandler>(this, iid, object) || answerQuery<IUpdateManager>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

// Defined first, so that the operations below inline the lookup of a known object.
inline UpdateHandler::Found UpdateHandler::lockAndFind(
    FUnknown* object, std::unique_lock<FLock>& locked, IfUnknown ifUnknown)
{
    // A pointer that is already some object's identity is its object's identity: no other live
    // object's interface lies at that address. So the objects the handler knows are not asked.
    locked.lock();
    if (ObjectRecord* record = m_records.find(object))
        return { object, record };
    if (FUnknown* const* identity = m_identityOfObjectPart.find(object))
        return { *identity, m_records.find(*identity) };
    return findAsked(object, locked, ifUnknown);
}

UpdateHandler::Found UpdateHandler::findAsked(FUnknown* object, std::unique_lock<FLock>& locked, IfUnknown ifUnknown)
{
    // The object is asked without the lock held: its answer may call anywhere.
    locked.unlock();
    FUnknown* identity = identityOf(object);
    // An object that is its own identity was just looked up: it had no record then.
    if (ifUnknown == IfUnknown::LeaveUnlocked && (!identity || identity == object))
        return { identity, nullptr };
    locked.lock();
    return { identity, m_records.find(identity) };
}

ResultCode UpdateHandler::addDependent(FUnknown* object, IDependent* dependent)
{
    if (!dependent)
        return kResultFalse;
    std::unique_lock locked(m_lock, std::defer_lock);
    const Found found = lockAndFind(object, locked, IfUnknown::Lock);
    if (!found.identity)
        return kResultFalse;
    ObjectRecord& record = found.record ? *found.record : m_records.insert(found.identity);
    record.dependents.push_back(dependent);
    return kResultOk;
}

ResultCode UpdateHandler::removeDependent(FUnknown* object, IDependent* dependent)
{
    std::unique_lock locked(m_lock, std::defer_lock);
    const Found found = lockAndFind(object, locked, IfUnknown::Lock);
    if (!found.identity && !dependent)
        return kResultFalse;
    if (dependent)
        clearFromDeliveriesLocked(found.identity, dependent);
    if (!found.identity) {
        // Queued changes stay: objects left without dependents still get their updateDone.
        std::vector<FUnknown*> unused;
        m_records.forEach([&](FUnknown* identity, ObjectRecord& record) {
            std::erase(record.dependents, dependent);
            if (record.isUnused())
                unused.push_back(identity);
        });
        for (FUnknown* identity : unused)
            m_records.erase(identity);
        return kResultOk;
    }
    if (!found.record)
        return kResultOk;
    if (dependent)
        std::erase(found.record->dependents, dependent);
    else
        found.record->dependents.clear();
    if (found.record->dependents.empty())
        cancelLocked(found.identity, *found.record);
    return kResultOk;
}

ResultCode UpdateHandler::triggerUpdates(FUnknown* object, std::int32_t message)
{
    return doTriggerUpdates(object, message, UpdateDone::Call);
}

ResultCode UpdateHandler::doTriggerUpdates(FUnknown* object, std::int32_t message, UpdateDone updateDone)
{
    std::unique_lock locked(m_lock, std::defer_lock);
    const Found found = lockAndFind(object, locked, IfUnknown::LeaveUnlocked);
    if (!found.identity)
        return kResultFalse;
    bool hadDependents;
    {
        Delivery delivery(*this, found.identity, found.record);
        if (locked.owns_lock())
            locked.unlock();
        hadDependents = delivery.tell(message);
    }
    if (updateDone == UpdateDone::Call)
        callUpdateDone(found.identity, message);
    return hadDependents ? kResultOk : kResultFalse;
}

ResultCode UpdateHandler::deferUpdates(FUnknown* object, std::int32_t message)
{
    std::unique_lock locked(m_lock, std::defer_lock);
    const Found found = lockAndFind(object, locked, IfUnknown::Lock);
    if (!found.identity)
        return kResultFalse;
    if (!found.record || found.record->dependents.empty()) {
        callUpdateDone(found.identity, message);
        return kResultOk;
    }
    if (Core::detail::DeferredQueue::contains(*found.record, message))
        return kResultOk;
    FObject* asObject = FObject::fromUnknown(found.identity);
    if (FUnknown* part = asObject; part && part != found.identity && !found.record->objectPart) {
        found.record->objectPart = part;
        m_identityOfObjectPart.insert(part) = found.identity;
    }
    m_deferred.append(*found.record, { found.identity, asObject, message, m_round });
    return kResultOk;
}

ResultCode UpdateHandler::cancelUpdates(FUnknown* object)
{
    std::unique_lock locked(m_lock, std::defer_lock);
    const Found found = lockAndFind(object, locked, IfUnknown::LeaveUnlocked);
    if (!found.identity)
        return kResultFalse;
    if (found.record)
        cancelLocked(found.identity, *found.record);
    return kResultOk;
}

ResultCode UpdateHandler::triggerDeferredUpdates(FUnknown* object)
{
    if (!object) {
        deliverDeferred(nullptr);
    } else if (FUnknown* identity = identityOf(object)) {
        deliverDeferred(identity);
    }
    return kResultOk;
}

bool UpdateHandler::isInProgressLocked(FUnknown* identity) const
{
    return std::any_of(m_inProgress.begin(), m_inProgress.end(),
        [identity](const Core::detail::Update::UpdateData* record) { return record->object == identity; });
}

void UpdateHandler::cancelLocked(FUnknown* identity, ObjectRecord& record)
{
    m_deferred.removeAll(record);
    forgetObjectPartLocked(record);
    if (record.isUnused())
        m_records.erase(identity);
}

void UpdateHandler::forgetObjectPartLocked(ObjectRecord& record)
{
    if (record.objectPart) {
        m_identityOfObjectPart.erase(record.objectPart);
        record.objectPart = nullptr;
    }
}

void UpdateHandler::clearFromDeliveriesLocked(FUnknown* identity, const IDependent* dependent)
{
    for (Core::detail::Update::UpdateData* record : m_inProgress) {
        if (identity && record->object != identity)
            continue;
        for (std::int32_t i = 0; i < record->count; ++i)
            if (record->dependents[i] == dependent)
                std::atomic_ref(record->dependents[i]).store(nullptr);
    }
}

void UpdateHandler::deliverDeferred(FUnknown* only)
{
    std::uint64_t round;
    {
        std::lock_guard locked(m_lock);
        round = m_round++;
    }
    for (;;) {
        std::unique_lock locked(m_lock);
        Core::detail::DeferredQueue::Position change = m_deferred.end();
        if (!only) {
            change = m_deferred.firstDue(round);
        } else if (const ObjectRecord* record = m_records.find(only)) {
            change = m_deferred.firstDue(*record, round);
        }
        if (change == m_deferred.end())
            return;
        ObjectRecord* record = m_records.find(change->object);
        if (isInProgressLocked(change->object)) {
            // Not told inside its own delivery: the next round takes it, from the end of the queue.
            m_deferred.moveToBack(*record, change, m_round);
            continue;
        }
        const Core::detail::Update::DeferedChange taken = m_deferred.take(*record, change);
        if (record->queued.empty())
            forgetObjectPartLocked(*record);
        if (record->isUnused()) {
            m_records.erase(taken.object);
            record = nullptr;
        }
        if (!holdIfAlive(taken))
            continue;
        {
            // Made while the change is taken, under the same lock.
            Delivery delivery(*this, taken.object, record);
            locked.unlock();
            static_cast<void>(delivery.tell(taken.message));
        }
        callUpdateDone(taken);
        letGo(taken);
    }
}
