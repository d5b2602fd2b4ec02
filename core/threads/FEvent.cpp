/*
 * Waiters sleep until the signal count is not 0, and each one that gets through consumes its share
 * before it leaves. Both counts change only under the mutex, so a signal sent before a wait is
 * kept for it.
 */
#include "core/threads/FEvent.h"

#include <chrono>

FEvent::FEvent(const char*) { }

void FEvent::signal()
{
    std::lock_guard lock(m_mutex);
    m_signalCount = 1;
    m_condition.notify_one();
}

void FEvent::signalAll()
{
    std::lock_guard lock(m_mutex);
    // With three waiters the count becomes 4; they leave 3, then 2, and the last resets it to 0.
    m_signalCount = m_waiterCount + 1;
    m_condition.notify_all();
}

void FEvent::wait()
{
    std::unique_lock lock(m_mutex);
    ++m_waiterCount;
    m_condition.wait(lock, [this] { return m_signalCount != 0; });
    consumeSignalLocked();
}

bool FEvent::waitTimeout(std::int32_t timeoutMs)
{
    if (timeoutMs == kInfinite) {
        wait();
        return true;
    }
    // One deadline for the whole wait: wake-ups that find no signal must not extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(m_mutex);
    ++m_waiterCount;
    if (!m_condition.wait_until(lock, deadline, [this] { return m_signalCount != 0; })) {
        --m_waiterCount;
        return false;
    }
    consumeSignalLocked();
    return true;
}

void FEvent::reset()
{
    std::lock_guard lock(m_mutex);
    m_signalCount = 0;
}

void FEvent::consumeSignalLocked()
{
    const bool onlyWaiter = m_waiterCount == 1;
    --m_waiterCount;
    m_signalCount = onlyWaiter ? 0 : m_signalCount - 1;
}
