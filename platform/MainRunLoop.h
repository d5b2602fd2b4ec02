#pragma once

#include "platform/PlatformApi.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace Platform {

// The process's one main run loop: the thread designated as main runs it, and everything posted
// to it or scheduled on it runs there, one callback at a time.
//
// The thread that loads this library is the main thread until designateCurrentThreadAsMain()
// names another. Posting, timer start and stop, wake-up and isMainThread() may be called from
// any thread; runFor() and runUntil() only on the main thread, and they may nest (a callback may
// run the loop again; a timer is never re-entered while its callback runs).
class PLATFORM_API MainRunLoop {
public:
    using Callback = std::function<void()>;
    using TimerId = std::uint64_t;
    using Milliseconds = std::chrono::milliseconds;

    static MainRunLoop& instance();

    MainRunLoop(const MainRunLoop&) = delete;
    MainRunLoop& operator=(const MainRunLoop&) = delete;

    void designateCurrentThreadAsMain();
    [[nodiscard]] bool isMainThread() const;

    // Runs the callback on the main thread at its next turn; callbacks posted from one thread run
    // in posting order.
    void post(Callback callback);

    // A repeating timer: first firing one period after this call, then every period; firings missed
    // while the loop was busy are skipped, not made up. Returns 0 for a zero period or no callback.
    [[nodiscard]] TimerId startTimer(Milliseconds period, Callback callback);

    // After this returns, the timer's callback is not started again. Called on the main thread from
    // inside a callback, the timer is gone before any other firing. False for an unknown timer.
    [[nodiscard]] bool stopTimer(TimerId timer);

    // Makes a waiting loop look at its state again: a thread that changes what a runUntil()
    // predicate reads calls this (posting does it too).
    void wakeUp();

    // Runs callbacks and timers until the time has passed.
    void runFor(Milliseconds duration);

    // Runs callbacks and timers until the predicate is true (it is checked before waiting and after
    // every wake-up) or the time-out passes. Returns the predicate's last value.
    [[nodiscard]] bool runUntil(const std::function<bool()>& predicate, Milliseconds timeout);

private:
    using Clock = std::chrono::steady_clock;

    struct Timer {
        Milliseconds period;
        Clock::time_point nextFiring;
        std::shared_ptr<Callback> callback;
        bool firing = false;
    };

    MainRunLoop();

    // One turn: waits until something is due, the deadline passes or a wake-up comes, then runs
    // what is due.
    void runOnce(Clock::time_point deadline);
    void runPosted();
    void fireDueTimers();
    [[nodiscard]] Clock::time_point nextTimerFiringLocked() const;

    mutable std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    std::deque<Callback> m_posted;
    std::map<TimerId, Timer> m_timers;
    TimerId m_nextTimerId = 1;
    bool m_wakeUpPending = false;
    std::thread::id m_mainThread;
};

} // namespace Platform
