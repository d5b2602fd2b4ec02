/*
 * Keeps a multimap from an object's identity pointer to the dependents registered for it, and
 * tells those dependents when the object changes. Adding, removing and telling first turn the
 * given pointer into that identity, so different interface pointers to one object reach the same
 * entries. The map is touched only under m_lock, while the update calls run outside it. Deferred
 * updates take the same path as immediate ones, but later, from a task on the main run loop.
 */
#include "host/HostUpdateHandler.h"

#include "core/base/IDependent.h"
#include "platform/MainRunLoop.h"

HostUpdateHandler::~HostUpdateHandler() = default;

ResultCode HostUpdateHandler::queryInterface(const TUID& iid, void** object)
{
    if (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IUpdateHandler::iid.bytes())) {
        addRef();
        *object = static_cast<IUpdateHandler*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t HostUpdateHandler::release()
{
    return m_refs.release([this] { delete this; });
}

FUnknown* HostUpdateHandler::identityOf(FUnknown* object)
{
    void* identity = nullptr;
    if (!object || object->queryInterface(FUnknown::iid.bytes(), &identity) != kResultOk || !identity)
        return nullptr;
    static_cast<FUnknown*>(identity)->release(); // only the address is kept
    return static_cast<FUnknown*>(identity);
}

ResultCode HostUpdateHandler::addDependent(FUnknown* object, IDependent* dependent)
{
    FUnknown* identity = identityOf(object);
    if (!identity || !dependent)
        return kResultFalse;
    std::lock_guard locked(m_lock);
    m_dependents.emplace(identity, dependent);
    return kResultOk;
}

// A null argument is a wildcard: (object, null) drops every dependent of that object, (null,
// dependent) drops that dependent from all objects. Both null is refused, since it would match the
// whole map.
ResultCode HostUpdateHandler::removeDependent(FUnknown* object, IDependent* dependent)
{
    if (!object && !dependent)
        return kResultFalse;
    FUnknown* identity = identityOf(object);
    std::lock_guard locked(m_lock);
    bool removed = false;
    for (auto entry = m_dependents.begin(); entry != m_dependents.end();) {
        const bool matches = (!object || entry->first == identity) && (!dependent || entry->second == dependent);
        if (matches) {
            entry = m_dependents.erase(entry);
            removed = true;
        } else {
            ++entry;
        }
    }
    return removed ? kResultOk : kResultFalse;
}

ResultCode HostUpdateHandler::triggerUpdates(FUnknown* object, std::int32_t message)
{
    FUnknown* identity = identityOf(object);
    std::vector<IDependent*> told;
    {
        std::lock_guard locked(m_lock);
        auto [first, last] = m_dependents.equal_range(identity);
        for (auto entry = first; entry != last; ++entry)
            told.push_back(entry->second);
    }
    for (IDependent* dependent : told) {
        // A dependent removed by an earlier one's update is not told.
        std::unique_lock locked(m_lock);
        bool listed = false;
        auto [first, last] = m_dependents.equal_range(identity);
        for (auto entry = first; entry != last && !listed; ++entry)
            listed = entry->second == dependent;
        // std::mutex is not recursive, so the lock is dropped before the call: a dependent that
        // adds or removes registrations in its update would otherwise deadlock.
        locked.unlock();
        if (listed)
            dependent->update(object, message);
    }
    return told.empty() ? kResultFalse : kResultOk;
}

ResultCode HostUpdateHandler::deferUpdates(FUnknown* object, std::int32_t message)
{
    if (!object)
        return kResultFalse;
    // These two references keep the object and this handler alive until the posted task has run.
    object->addRef();
    addRef();
    Platform::MainRunLoop::instance().post([this, object, message] {
        static_cast<void>(triggerUpdates(object, message)); // kResultFalse: nobody follows it now
        object->release();
        // Must stay last, as it may delete this handler.
        release();
    });
    return kResultOk;
}

std::size_t HostUpdateHandler::countDependents() const
{
    std::lock_guard locked(m_lock);
    return m_dependents.size();
}
