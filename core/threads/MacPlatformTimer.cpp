#include "core/threads/MacPlatformTimer.h"

#include "core/threads/ITimerCallback.h"
#include "core/threads/TimerSuspender.h"

#include <cassert>
#include <chrono>
#include <utility>

using Platform::MainRunLoop;

MacPlatformTimer::MacPlatformTimer(ITimerCallback* callback)
    : m_callback(callback)
{ }

MacPlatformTimer::~MacPlatformTimer()
{
    stop();
}

bool MacPlatformTimer::schedule(std::uint32_t periodMs)
{
    m_platformTimer = MainRunLoop::instance().startTimer(std::chrono::milliseconds(periodMs), [this] { fire(); });
    return m_platformTimer != 0;
}

void MacPlatformTimer::stop()
{
    if (m_platformTimer == 0)
        return;
    assert(MainRunLoop::instance().isMainThread()
        && "stop and release timers on the main thread, where their callbacks run");
    // On the main thread it never waits: Stopped, or Unknown for a timer the run loop no longer
    // knows, which leaves nothing to stop.
    static_cast<void>(MainRunLoop::instance().stopTimer(std::exchange(m_platformTimer, 0)));
}

void MacPlatformTimer::fire()
{
    if (!TimerSuspender::isTimerSwitchOn())
        return;
    // The callback may release the timer's last reference; the object lives until the call ends.
    IPtr<MacPlatformTimer> keepAlive(this);
    m_callback->onTimer(this);
}
