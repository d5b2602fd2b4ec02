/*
 * Keeps a list of watched values and turns the host's change notices into marks that a client
 * collects by polling. addValue lists an entry and then makes the handler a dependent of its
 * adapter; from then on update marks entries and getUpdates collects and clears the marks. Entries
 * leave the list by ID, when their host value goes, or when the handler itself ends. Each of these
 * paths moves them out of m_entries under m_lock and calls stopFollowing once the lock is free.
 */
#include "project/updates/RemoteValueUpdateHandlerImpl.h"

#include "objects/IValue2.h"
#include "plugin/values/IValue2Impl.h"
#include "services/messages/FMessage.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <algorithm>
#include <mutex>

namespace RemoteVUX {

namespace {

constexpr const char* kHandlerEntry = "handler";

// The host value interface behind a changed or wrapped object, compared by identity; null when the
// object answers none. The query's reference is let go at once: the adapter holds the host value.
FUnknown* hostValueOf(FUnknown* object)
{
    IPtr<::IParameter> value = queryAs<::IParameter>(object);
    return value.get();
}

} // namespace

RemoteValueUpdateHandlerImpl::RemoteValueUpdateHandlerImpl()
    : Remote::Object(nullptr)
{
    // No limit: the vector grows when more values are added.
    m_entries.reserve(kReservedValues);
    static_cast<void>(publish()); // once the local node is shut down the handler serves nobody
}

RemoteValueUpdateHandlerImpl::~RemoteValueUpdateHandlerImpl()
{
    std::vector<Value> left;
    {
        std::lock_guard locked(m_lock);
        // The swap empties the list in one step, so a notice that arrives while stopFollowing runs
        // finds no entry to mark or remove.
        left.swap(m_entries);
    }
    stopFollowing(left);
}

ResultCode RemoteValueUpdateHandlerImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IRemoteValueUpdateHandler>(this, iid, object) || answerQuery<Remote::IDispatch>(this, iid, object))
        return kResultOk;
    return Remote::Object::queryInterface(iid, object);
}

Remote::DispatchResult RemoteValueUpdateHandlerImpl::invoke(Remote::DispatchMessage& message)
{
    if (!(message.getInterfaceID() == IRemoteValueUpdateHandler::iid))
        return Remote::kDispatchNotHandled;
    return dispatch(message);
}

bool RemoteValueUpdateHandlerImpl::addValue(IValue2* value, std::int32_t id)
{
    auto* adapter = dynamic_cast<IValue2Impl*>(FObject::fromUnknown(value));
    if (!adapter)
        return false;
    Value entry;
    entry.adapter = adapter;
    // update() compares this pointer with one from the same query, because two interface pointers
    // to one object need not be equal. An entry with null here is never marked, as update()
    // returns early on null.
    entry.hostValue = hostValueOf(adapter->getHostObject());
    entry.id = id;
    {
        std::lock_guard locked(m_lock);
        // Listed before the adapter knows the handler, so that a change reported straight after
        // registration already finds its entry.
        m_entries.push_back(std::move(entry));
    }
    // Registered with the adapter outside the handler's lock (an adapter's lock comes first).
    adapter->addHostDependent(this);
    return true;
}

bool RemoteValueUpdateHandlerImpl::removeValue(std::int32_t id)
{
    // Keeps the handler valid until stopFollowing has passed it to the adapter, even if another
    // reference is let go meanwhile.
    IPtr<RemoteValueUpdateHandlerImpl> keepAlive(this);
    std::vector<Value> removed;
    {
        std::lock_guard locked(m_lock);
        // Takes the oldest entry with the ID. If ID 5 was added twice, two calls are needed to
        // remove both, and a third returns false.
        auto found
            = std::find_if(m_entries.begin(), m_entries.end(), [id](const Value& entry) { return entry.id == id; });
        if (found == m_entries.end())
            return false;
        removed.push_back(std::move(*found));
        m_entries.erase(found);
    }
    stopFollowing(removed);
    return true;
}

ValueUpdateCollection* RemoteValueUpdateHandlerImpl::getUpdates()
{
    auto collection = makeObject<ValueUpdateCollection>();
    {
        std::lock_guard locked(m_lock);
        for (Value& entry : m_entries) {
            if (!entry.changed)
                continue;
            collection->add(static_cast<IValue2*>(entry.adapter.get()), entry.id);
            // Cleared under the same lock that read it. The mark is a flag and no count: three
            // changes between two polls give one element in the collection.
            entry.changed = false;
        }
    }
    if (collection->count() == 0)
        return nullptr;
    // take() hands the local reference to the caller, who must release the collection.
    return collection.take();
}

void RemoteValueUpdateHandlerImpl::update(FUnknown* changed, std::int32_t message)
{
    if (message == IDependent::kMessageChanged) {
        FUnknown* hostValue = hostValueOf(changed);
        if (!hostValue)
            return;
        std::lock_guard locked(m_lock);
        // The walk ends at the first match. With one host value under IDs 7 and 9, in that order,
        // ID 9 is marked only once 7 has been removed.
        for (Value& entry : m_entries)
            if (entry.hostValue == hostValue) {
                entry.changed = true;
                break;
            }
        return;
    }
    if (message != IDependent::kMessageDestroyed && message != IDependent::kMessageWillDestroy)
        return;
    FUnknown* hostValue = hostValueOf(changed);
    if (!hostValue)
        return;
    std::vector<Value> removed;
    {
        std::lock_guard locked(m_lock);
        for (auto entry = m_entries.begin(); entry != m_entries.end();) {
            if (entry->hostValue == hostValue) {
                removed.push_back(std::move(*entry));
                // erase returns the following entry, so the iterator is not advanced here; doing
                // so would skip a neighbour with the same host value.
                entry = m_entries.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    stopFollowing(removed); // ends the adapter's going-away walk for this handler
}

void RemoteValueUpdateHandlerImpl::changed(std::int32_t message)
{
    if (message == IDependent::kMessageWillDestroy) {
        std::vector<Value> left;
        {
            std::lock_guard locked(m_lock);
            left.swap(m_entries);
        }
        stopFollowing(left);
        // The message holds the handler until the main thread's pass has delivered it.
        if (FMessenger* messenger = globalMessenger()) {
            auto release = makeObject<FMessage>(kSelfReleaseMessage);
            static_cast<void>(release->setObject(kHandlerEntry, this, Ownership::Share)); // always true
            messenger->post(this, std::move(release), FMessenger::Duplicates::Allowed, 0);
        }
    }
    // Called last, when the list is empty and the posted message, if there is a messenger, already
    // holds the handler while the base does its part.
    Remote::Object::changed(message);
}

bool RemoteValueUpdateHandlerImpl::handleMessage(IMessage2& message)
{
    if (!message.isMessageID(kSelfReleaseMessage))
        return Remote::Object::handleMessage(message);
    return true; // the message's reference goes with it
}

std::int32_t RemoteValueUpdateHandlerImpl::countValues() const
{
    std::lock_guard locked(m_lock);
    return static_cast<std::int32_t>(m_entries.size());
}

void RemoteValueUpdateHandlerImpl::stopFollowing(std::vector<Value>& entries)
{
    // The entries' references keep the adapters alive through these calls; they are let go only by
    // clear() below.
    for (const Value& entry : entries)
        entry.adapter->removeHostDependent(this);
    entries.clear();
}

} // namespace RemoteVUX
