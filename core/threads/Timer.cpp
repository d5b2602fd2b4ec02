/*
 * Makes the run-loop timer and hands it out only once it is scheduled; when the period is refused,
 * the local reference destroys the new object on return.
 */
#include "core/threads/Timer.h"

#include "core/threads/MacPlatformTimer.h"

IPtr<Timer> Timer::create(ITimerCallback* callback, std::uint32_t periodMs)
{
    if (!callback)
        return {};
    auto timer = adopt(new MacPlatformTimer(callback));
    if (!timer->schedule(periodMs))
        return {};
    return timer;
}
