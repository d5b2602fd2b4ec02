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

    // How stopTimer ended.
    enum class TimerStop {
        // The timer is gone and its callback is not running.
        Stopped,
        // No such timer: never started, or stopped already.
        Unknown,
        // The timer never fires again, but its callback was still running when the wait's bound
        // passed: what it uses must stay alive until it ends. Stopping it again waits once more.
        StillRunning,
    };
    // How long stopTimer waits, off the main thread, for a running callback. Timer callbacks are
    // the main thread's periodic chores, each done in a few milliseconds; one that runs this long
    // is stuck, or waiting for the very thread that stops it.
    static constexpr Milliseconds kStopTimerWait { 1000 };

    // After this returns, the timer is not started again. Called from another thread while the
    // callback runs (or is about to), it waits for the callback to end, at most for the bound:
    // Stopped when it ended, StillRunning when the bound passed first. Called on the main thread
    // (a callback, its own included, stopping a timer), it never waits: the timer is gone before
    // any other firing, and the answer is Stopped. Unknown for an unknown timer.
    [[nodiscard]] TimerStop stopTimer(TimerId timer, Milliseconds waitBound = kStopTimerWait);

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
        // Stopped while its callback ran on past stopTimer's bound: removed when the callback ends.
        bool stopped = false;
    };

    MainRunLoop();

    // One turn: waits until something is due, the deadline passes or a wake-up comes, then runs
    // what is due.
    void runOnce(Clock::time_point deadline);
    void runPosted();
    void fireDueTimers();
    [[nodiscard]] Clock::time_point nextTimerFiringLocked() const;

    mutable std::mutex m_mutex;
    // Told when a timer's callback ends, for stopTimer waiting on another thread.
    std::condition_variable m_timerIdle;
    std::condition_variable m_wakeUp;
    std::deque<Callback> m_posted;
    std::map<TimerId, Timer> m_timers;
    TimerId m_nextTimerId = 1;
    bool m_wakeUpPending = false;
    std::thread::id m_mainThread;
};

} // namespace Platform
