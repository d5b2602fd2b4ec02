#include "core/base/UpdateHandler.h"

#include "core/base/IPtr.h"
#include "core/base/Singleton.h"
#include "core/detail/UpdateHandlerDelivery.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace {

// Borrowed: the caller holds the object.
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

ResultCode UpdateHandler::addDependent(FUnknown* object, IDependent* dependent)
{
    FUnknown* identity = identityOf(object);
    if (!identity || !dependent)
        return kResultFalse;
    std::lock_guard locked(m_lock);
    return bucketOf(identity).add({ identity, dependent }) ? kResultOk : kResultFalse;
}

ResultCode UpdateHandler::removeDependent(FUnknown* object, IDependent* dependent)
{
    FUnknown* identity = identityOf(object);
    if (!identity && !dependent)
        return kResultFalse;
    std::lock_guard locked(m_lock);
    if (dependent)
        clearFromDeliveriesLocked(identity, dependent);
    if (!identity) {
        for (Bucket& bucket : m_buckets)
            for (std::int32_t i = bucket.count() - 1; i >= 0; --i)
                if (bucket.at(i).dependent == dependent)
                    bucket.removeAt(i);
        return kResultOk;
    }
    Bucket& bucket = bucketOf(identity);
    bool othersRemain = false;
    const std::int32_t first = bucket.indexOf({ identity, nullptr });
    for (std::int32_t i = first; i >= 0 && i < bucket.count() && bucket.at(i).object == identity;) {
        if (!dependent || bucket.at(i).dependent == dependent) {
            bucket.removeAt(i);
        } else {
            othersRemain = true;
            ++i;
        }
    }
    if (!othersRemain)
        cancelLocked(identity);
    return kResultOk;
}

ResultCode UpdateHandler::triggerUpdates(FUnknown* object, std::int32_t message)
{
    return doTriggerUpdates(object, message, UpdateDone::Call);
}

ResultCode UpdateHandler::doTriggerUpdates(FUnknown* object, std::int32_t message, UpdateDone updateDone)
{
    FUnknown* identity = identityOf(object);
    return identity ? deliver(identity, message, updateDone) : kResultFalse;
}

ResultCode UpdateHandler::deferUpdates(FUnknown* object, std::int32_t message)
{
    FUnknown* identity = identityOf(object);
    if (!identity)
        return kResultFalse;
    std::lock_guard locked(m_lock);
    if (!hasDependentsLocked(identity)) {
        callUpdateDone(identity, message);
        return kResultOk;
    }
    if (!m_deferred.contains(identity, message))
        m_deferred.append({ identity, FObject::fromUnknown(identity), message, m_round });
    return kResultOk;
}

ResultCode UpdateHandler::cancelUpdates(FUnknown* object)
{
    FUnknown* identity = identityOf(object);
    if (!identity)
        return kResultFalse;
    std::lock_guard locked(m_lock);
    cancelLocked(identity);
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

UpdateHandler::Bucket& UpdateHandler::bucketOf(FUnknown* identity)
{
    // Objects made one after the other lie close together: the address is mixed so that they
    // spread over every bucket.
    const std::uint64_t mixed = std::uint64_t(reinterpret_cast<std::uintptr_t>(identity) >> 4) * 0x9E3779B97F4A7C15u;
    return m_buckets[mixed >> (64 - kBucketBits)];
}

bool UpdateHandler::hasDependentsLocked(FUnknown* identity)
{
    return bucketOf(identity).contains({ identity, nullptr });
}

bool UpdateHandler::isInProgressLocked(FUnknown* identity) const
{
    return std::any_of(m_inProgress.begin(), m_inProgress.end(),
        [identity](const Core::detail::Update::UpdateData* record) { return record->object == identity; });
}

void UpdateHandler::cancelLocked(FUnknown* identity)
{
    m_deferred.removeObject(identity);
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

ResultCode UpdateHandler::deliver(FUnknown* identity, std::int32_t message, UpdateDone updateDone)
{
    const bool hadDependents = Delivery(*this, identity).tell(message);
    if (updateDone == UpdateDone::Call)
        callUpdateDone(identity, message);
    return hadDependents ? kResultOk : kResultFalse;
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
        const auto change = m_deferred.firstDue(round, only);
        if (change == m_deferred.end())
            return;
        if (isInProgressLocked(change->object)) {
            // Not told inside its own delivery: the next round takes it, from the end of the queue.
            m_deferred.moveToBack(change, m_round);
            continue;
        }
        const Core::detail::Update::DeferedChange taken = m_deferred.take(change);
        if (!holdIfAlive(taken))
            continue;
        {
            // Made while the change is taken, under the same lock.
            Delivery delivery(*this, taken.object);
            locked.unlock();
            static_cast<void>(delivery.tell(taken.message));
        }
        callUpdateDone(taken);
        letGo(taken);
    }
}
