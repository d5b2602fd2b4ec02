/*
 * Each blocked thread queues a record of its own, and signal grants the records from the oldest
 * on; only signals that find no one queued raise the count. A grant is therefore meant for one
 * thread, and a later wait cannot take it.
 */
#include "core/threads/FSemaphore.h"

#include <algorithm>
#include <chrono>

FSemaphore::FSemaphore(std::int32_t initialCount, const char*)
    : m_valid(initialCount >= 0)
    , m_count(initialCount >= 0 ? initialCount : 0)
{ }

bool FSemaphore::wait(std::int32_t timeoutMs)
{
    if (!m_valid)
        return false;
    std::unique_lock lock(m_mutex);
    if (tryTakeLocked())
        return true;
    if (timeoutMs == 0)
        return false;
    Waiter waiter;
    m_waiters.push_back(&waiter);
    return awaitLocked(lock, waiter, timeoutMs);
}

void FSemaphore::signal(std::int32_t count)
{
    if (!m_valid)
        return;
    std::lock_guard lock(m_mutex);
    if (count <= 0) {
        for (Waiter* waiter : m_waiters)
            waiter->granted = true;
        m_waiters.clear();
    } else {
        // A count of 3 with one waiter queued grants that waiter and keeps 2.
        std::int32_t left = count;
        for (; left > 0 && !m_waiters.empty(); --left) {
            // The record leaves the queue along with the grant, since the granted thread may
            // return and end its life.
            m_waiters.front()->granted = true;
            m_waiters.pop_front();
        }
        m_count += left;
    }
    // All are woken because each waiter watches its own flag; waking just one could pick a thread
    // that was not granted.
    m_condition.notify_all();
}

bool FSemaphore::waitAndSignal(FSemaphore& other)
{
    if (!m_valid)
        return false;
    std::unique_lock lock(m_mutex);
    Waiter waiter;
    if (tryTakeLocked())
        waiter.granted = true;
    else
        m_waiters.push_back(&waiter);
    // Never hold our mutex while taking the other's: two threads crossing over cannot deadlock.
    lock.unlock();
    other.signal(1);
    lock.lock();
    return awaitLocked(lock, waiter, -1);
}

bool FSemaphore::tryTakeLocked()
{
    if (m_count == 0)
        return false;
    --m_count;
    return true;
}

bool FSemaphore::awaitLocked(std::unique_lock<std::mutex>& lock, Waiter& waiter, std::int32_t timeoutMs)
{
    const auto isGranted = [&waiter] { return waiter.granted; };
    if (timeoutMs < 0) {
        m_condition.wait(lock, isGranted);
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (m_condition.wait_until(lock, deadline, isGranted))
        return true;
    // Without a grant the record is still queued, so the search finds it.
    m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), &waiter));
    return false;
}
