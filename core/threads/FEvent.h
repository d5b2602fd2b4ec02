#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// An event with a signal count and a waiter count. signal lets one waiter (or the next one to
// come) through; signalAll lets every current waiter through; the last waiter to leave resets it.
// Any thread may use it. Time-outs are measured on the monotonic clock.
class FEvent {
public:
    static constexpr std::int32_t kInfinite = -1;

    // The name is not stored.
    explicit FEvent(const char* name = "FEvent");
    FEvent(const FEvent&) = delete;
    FEvent& operator=(const FEvent&) = delete;

    // Sets the signal count to 1 and wakes one waiter.
    void signal();
    // Sets the signal count to the number of waiters + 1 and wakes them all.
    void signalAll();
    // Waits until signalled, then consumes the signal: the count goes down by one, or to 0 when
    // this was the only waiter.
    void wait();
    // As wait, but gives up after the time-out (kInfinite: never) and answers false; a waiter that
    // gives up consumes no signal. The time-out bounds the whole wait, wake-ups included.
    [[nodiscard]] bool waitTimeout(std::int32_t timeoutMs);
    // Sets the signal count to 0.
    void reset();

private:
    void consumeSignalLocked();

    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::int32_t m_signalCount = 0;
    std::int32_t m_waiterCount = 0;
};
