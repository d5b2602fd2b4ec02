#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

// A counting semaphore with millisecond time-outs on the monotonic clock. Waiters are served first
// come, first served. Any thread may use it.
class FSemaphore {
public:
    // A negative initial count makes an invalid semaphore, on which every wait fails at once.
    explicit FSemaphore(std::int32_t initialCount, const char* name = "FSemaphore");
    FSemaphore(const FSemaphore&) = delete;
    FSemaphore& operator=(const FSemaphore&) = delete;

    [[nodiscard]] bool isValid() const { return m_valid; }

    // Takes one count. Negative time-out: waits without limit; 0: only when available at once;
    // positive: waits at most that long. False on time-out or for an invalid semaphore.
    [[nodiscard]] bool wait(std::int32_t timeoutMs);
    // count > 0: signals count times (each signal lets the oldest waiter through or is kept for a
    // later wait); count <= 0: lets every current waiter through and keeps nothing.
    void signal(std::int32_t count);
    // Signals the other semaphore and waits on this one without limit, as one step: this thread is
    // already a waiter here when the other semaphore's waiter runs, so a wake-all sent back to this
    // semaphore cannot be missed. False for an invalid semaphore.
    [[nodiscard]] bool waitAndSignal(FSemaphore& other);

private:
    // Lives on the waiting thread's stack while it is queued.
    struct Waiter {
        bool granted = false;
    };

    // Under the mutex: takes a kept count (there is none while anyone waits).
    [[nodiscard]] bool tryTakeLocked();
    // Under the mutex, with the waiter queued: waits until it is let through or the deadline
    // passes; a waiter that gives up leaves the queue. A negative time-out means no deadline.
    [[nodiscard]] bool awaitLocked(std::unique_lock<std::mutex>& lock, Waiter& waiter, std::int32_t timeoutMs);

    const bool m_valid;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::int32_t m_count;
    std::deque<Waiter*> m_waiters; // oldest first
};
