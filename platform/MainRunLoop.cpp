#include "platform/MainRunLoop.h"

#include "platform/CaughtFailures.h"

#include <cassert>
#include <vector>

namespace Platform {

namespace {
// The loading thread is the main thread unless someone says otherwise.
[[maybe_unused]] const bool designatedAtLoad = (MainRunLoop::instance(), true);

// The loop runs inside a host: an exception escaping one callback must not end the host's main
// loop or take the rest of the turn's callbacks with it.
void invokeGuarded(const MainRunLoop::Callback& callback)
{
    try {
        callback();
    } catch (...) {
        reportCaughtFailure("main run loop");
    }
}
} // namespace

MainRunLoop& MainRunLoop::instance()
{
    static MainRunLoop loop;
    return loop;
}

MainRunLoop::MainRunLoop()
    : m_mainThread(std::this_thread::get_id())
{ }

void MainRunLoop::designateCurrentThreadAsMain()
{
    std::lock_guard lock(m_mutex);
    m_mainThread = std::this_thread::get_id();
}

bool MainRunLoop::isMainThread() const
{
    std::lock_guard lock(m_mutex);
    return m_mainThread == std::this_thread::get_id();
}

void MainRunLoop::post(Callback callback)
{
    if (!callback)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(callback));
    }
    m_wakeUp.notify_all();
}

MainRunLoop::TimerId MainRunLoop::startTimer(Milliseconds period, Callback callback)
{
    if (period <= Milliseconds::zero() || !callback)
        return 0;
    TimerId id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextTimerId++;
        m_timers.emplace(id, Timer { period, Clock::now() + period, std::make_shared<Callback>(std::move(callback)) });
        // A waiting loop must shorten its wait to the new timer's first firing: it looks again.
        m_wakeUpPending = true;
    }
    m_wakeUp.notify_all();
    return id;
}

MainRunLoop::TimerStop MainRunLoop::stopTimer(TimerId timer, Milliseconds waitBound)
{
    std::unique_lock lock(m_mutex);
    const auto found = m_timers.find(timer);
    if (found == m_timers.end() || (found->second.stopped && !found->second.firing))
        return TimerStop::Unknown;
    // From here on it is never chosen to fire again.
    found->second.stopped = true;
    // Off the main thread the callback may be running, or chosen to run: wait until it is not, but
    // not for ever (it may be waiting for this very thread). On the main thread a running callback
    // is this caller's own frame, so waiting would never end.
    const bool idle = m_mainThread == std::this_thread::get_id() || m_timerIdle.wait_for(lock, waitBound, [&] {
        const auto entry = m_timers.find(timer);
        return entry == m_timers.end() || !entry->second.firing;
    });
    if (!idle)
        return TimerStop::StillRunning; // the firing removes it when its callback ends
    m_timers.erase(timer);
    return TimerStop::Stopped;
}

void MainRunLoop::wakeUp()
{
    {
        std::lock_guard lock(m_mutex);
        m_wakeUpPending = true;
    }
    m_wakeUp.notify_all();
}

void MainRunLoop::runFor(Milliseconds duration)
{
    const auto deadline = Clock::now() + duration;
    while (Clock::now() < deadline)
        runOnce(deadline);
}

bool MainRunLoop::runUntil(const std::function<bool()>& predicate, Milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!predicate()) {
        if (Clock::now() >= deadline)
            return predicate();
        runOnce(deadline);
    }
    return true;
}

void MainRunLoop::runOnce(Clock::time_point deadline)
{
    assert(isMainThread() && "the main run loop runs only on the main thread; post to it from others");
    {
        std::unique_lock lock(m_mutex);
        const auto wakeAt = std::min(deadline, nextTimerFiringLocked());
        m_wakeUp.wait_until(lock, wakeAt, [&] { return !m_posted.empty() || m_wakeUpPending; });
        m_wakeUpPending = false;
    }
    runPosted();
    fireDueTimers();
}

void MainRunLoop::runPosted()
{
    std::deque<Callback> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_posted);
    }
    // Callbacks posted while this batch runs wait for the next turn, so a callback that posts
    // itself again cannot starve the timers.
    for (const auto& callback : batch)
        invokeGuarded(callback);
}

void MainRunLoop::fireDueTimers()
{
    std::vector<TimerId> due;
    {
        std::lock_guard lock(m_mutex);
        const auto now = Clock::now();
        for (const auto& [id, timer] : m_timers)
            if (!timer.firing && !timer.stopped && timer.nextFiring <= now)
                due.push_back(id);
    }
    for (const TimerId id : due) {
        std::shared_ptr<Callback> callback;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_timers.find(id);
            if (found == m_timers.end() || found->second.stopped)
                continue; // stopped by an earlier callback of this turn, or by another thread
            Timer& timer = found->second;
            const auto now = Clock::now();
            const auto missedPeriods = (now - timer.nextFiring) / timer.period;
            timer.nextFiring += timer.period * (missedPeriods + 1);
            timer.firing = true;
            callback = timer.callback;
        }
        invokeGuarded(*callback);
        {
            std::lock_guard lock(m_mutex);
            if (const auto found = m_timers.find(id); found != m_timers.end() && found->second.stopped)
                m_timers.erase(found); // stopTimer gave up waiting for this callback
            else if (found != m_timers.end())
                found->second.firing = false;
        }
        m_timerIdle.notify_all();
    }
}

MainRunLoop::Clock::time_point MainRunLoop::nextTimerFiringLocked() const
{
    auto earliest = Clock::time_point::max();
    for (const auto& [id, timer] : m_timers)
        if (!timer.firing && !timer.stopped)
            earliest = std::min(earliest, timer.nextFiring);
    return earliest;
}

} // namespace Platform
