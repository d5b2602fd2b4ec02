/*
 * Carries change reports from the threads that raise them to the timer thread that sends them.
 * Reports are written at m_write by push and taken at m_read by onTimer, equal positions meaning
 * an empty ring. Queuing does not register the callback: ensureRegistered does, and again after
 * timerStopped.
 */
#include "project/updates/RemoteUpdater.h"

#include "core/base/Singleton.h"
#include "plugin/TimerThread.h"
#include "remote/interfaces/HostInterfaces.h"

namespace RemoteVUX {

RemoteUpdater* RemoteUpdater::instance()
{
    return singletonInstance(s_instance, true, [] { return new RemoteUpdater; });
}

RemoteUpdater::~RemoteUpdater()
{
    if (m_registered)
        TimerThread::removeCallback(this);
}

void RemoteUpdater::ensureRegistered()
{
    {
        std::lock_guard locked(m_lock);
        if (m_registered)
            return;
        // Set before the callback is added, so a second caller arriving now does not add it twice;
        // the lock is free again before TimerThread is called.
        m_registered = true;
    }
    TimerThread::addCallback(this);
}

bool RemoteUpdater::push(IRemoteDependent* dependent, FUnknown* object, std::int32_t message)
{
    std::lock_guard locked(m_lock);
    // The position after 499 is 0. If the reader stands there, 499 reports wait and the ring is
    // full.
    const std::size_t next = (m_write + 1) % kCapacity;
    if (next == m_read)
        return false;
    RemoteUpdate& slot = m_queue[m_write];
    slot.dependent = dependent;
    slot.object = object;
    slot.message = message;
    m_write = next;
    return true;
}

std::size_t RemoteUpdater::waiting() const
{
    std::lock_guard locked(m_lock);
    // Adding kCapacity first keeps the unsigned difference from wrapping: write 3 and read 498
    // give 5.
    return (m_write + kCapacity - m_read) % kCapacity;
}

bool RemoteUpdater::isRegistered() const
{
    std::lock_guard locked(m_lock);
    return m_registered;
}

void RemoteUpdater::onTimer()
{
    // At most one ring's worth per tick: producers that never pause cannot keep the tick going.
    for (std::size_t sent = 0; sent < kCapacity - 1; ++sent) {
        IPtr<IRemoteDependent> dependent;
        IPtr<FUnknown> object;
        std::int32_t message = 0;
        {
            std::lock_guard locked(m_lock);
            if (m_read == m_write)
                return;
            const RemoteUpdate& slot = m_queue[m_read];
            // Copied, not moved, so the slot keeps its own references.
            dependent = slot.dependent;
            object = slot.object;
            message = slot.message;
            m_read = (m_read + 1) % kCapacity;
        }
        if (dependent)
            dependent->update(object.get(), message); // a client that is gone answers a failure, ignored
    }
}

void RemoteUpdater::timerStopped()
{
    // What waits is dropped with its references, let go outside the lock.
    std::array<RemoteUpdate, kCapacity> dropped;
    // Locals go in reverse order, so this lock is freed before the array declared above it drops
    // its references.
    std::lock_guard locked(m_lock);
    m_registered = false;
    m_queue.swap(dropped);
    m_read = 0;
    m_write = 0;
}

} // namespace RemoteVUX
