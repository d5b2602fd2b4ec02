#include "plugin/values/RemoteValueUpdater.h"

#include "core/base/Singleton.h"
#include "core/threads/FLock.h"
#include "plugin/TimerThread.h"
#include "plugin/values/IValue2Impl.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace RemoteVUX {

namespace {

// valueUpdater and valueUpdaterLock.
struct UpdaterState {
    FLock lock { "valueUpdaterLock" };
    IPtr<RemoteValueUpdater> instance;
    std::uint64_t lastID = 0;
};

std::atomic<UpdaterState*> s_state = nullptr;

UpdaterState* updaterState()
{
    return processObject(s_state);
}

} // namespace

RemoteValueUpdater::RemoteValueUpdater() = default;

RemoteValueUpdater::~RemoteValueUpdater()
{
    TimerThread::removeCallback(this);
    // Released here, with no lock held: a value that goes with its last reference uncounts itself.
    // (No instance pointer refers to this one any more: it held a reference.)
    std::array<IPtr<IValue2Impl>, kCapacity> ring;
    if (UpdaterState* state = updaterState()) {
        std::lock_guard locked(state->lock);
        ring.swap(m_ring);
    } else {
        ring.swap(m_ring);
    }
}

std::uint64_t RemoteValueUpdater::addUser()
{
    UpdaterState* state = updaterState();
    if (!state)
        return 0;
    IPtr<RemoteValueUpdater> made;
    std::uint64_t id = 0;
    {
        std::lock_guard locked(state->lock);
        if (!state->instance) {
            made = adopt(new RemoteValueUpdater);
            made->m_id = ++state->lastID;
            state->instance = made;
        }
        ++state->instance->m_users;
        id = state->instance->m_id;
    }
    // Registered outside the updater's lock: a running tick may hold the push thread's lock and
    // wait for the updater's.
    if (made)
        TimerThread::addCallback(made.get());
    return id;
}

void RemoteValueUpdater::removeUser(std::uint64_t updaterID)
{
    UpdaterState* state = updaterState();
    if (!state || updaterID == 0)
        return;
    IPtr<RemoteValueUpdater> dropped;
    {
        std::lock_guard locked(state->lock);
        if (!state->instance || state->instance->m_id != updaterID)
            return;
        if (--state->instance->m_users <= 0)
            dropped = std::move(state->instance);
    }
}

RemoteValueUpdater::Queued RemoteValueUpdater::queue(IValue2Impl* value)
{
    UpdaterState* state = updaterState();
    if (!state || !value)
        return Queued::NoUpdater;
    IPtr<IValue2Impl> overwritten; // released after the lock
    std::lock_guard locked(state->lock);
    RemoteValueUpdater* updater = state->instance.get();
    if (!updater)
        return Queued::NoUpdater;
    const std::size_t next = (updater->m_writeIndex + 1) % kCapacity;
    if (next == updater->m_readIndex)
        return Queued::Full;
    overwritten = std::move(updater->m_ring[updater->m_writeIndex]);
    updater->m_ring[updater->m_writeIndex] = value;
    updater->m_writeIndex = next;
    return Queued::Yes;
}

bool RemoteValueUpdater::exists()
{
    UpdaterState* state = updaterState();
    if (!state)
        return false;
    std::lock_guard locked(state->lock);
    return state->instance != nullptr;
}

std::int32_t RemoteValueUpdater::users()
{
    UpdaterState* state = updaterState();
    if (!state)
        return 0;
    std::lock_guard locked(state->lock);
    return state->instance ? state->instance->m_users : 0;
}

void RemoteValueUpdater::onTimer()
{
    UpdaterState* state = updaterState();
    if (!state)
        return;
    IPtr<RemoteValueUpdater> self(this); // a push may let the last other reference go
    for (std::int32_t pushed = 0; pushed < kPushesPerTick; ++pushed) {
        IPtr<IValue2Impl> value;
        {
            std::lock_guard locked(state->lock);
            if (m_readIndex == m_writeIndex)
                break;
            value = m_ring[m_readIndex];
            m_readIndex = (m_readIndex + 1) % kCapacity;
        }
        value->push(); // takes the value's lock: never under the updater's
    }
}

void RemoteValueUpdater::timerStopped()
{
    UpdaterState* state = updaterState();
    if (!state)
        return;
    IPtr<RemoteValueUpdater> dropped;
    std::lock_guard locked(state->lock);
    if (state->instance.get() == this)
        dropped = std::move(state->instance);
    // The lock is given back before dropped goes.
}

} // namespace RemoteVUX
