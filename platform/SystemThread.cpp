/*
 * Thin wrappers over pthreads and the monotonic clock, with no state of their own. A handle filled
 * by createThread is to be either joined or detached, and only once. The pthread calls return
 * their error number directly, so errno plays no part in the results.
 */
#include "platform/SystemThread.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <unistd.h>

namespace Platform {

int createThread(ThreadHandle& handle, ThreadEntry entry, void* argument)
{
    return pthread_create(&handle, nullptr, entry, argument);
}

int joinThread(ThreadHandle handle, void*& exitValue)
{
    return pthread_join(handle, &exitValue);
}

void detachThread(ThreadHandle handle)
{
    pthread_detach(handle);
}

bool isCurrentThread(ThreadHandle handle)
{
    return pthread_equal(handle, pthread_self()) != 0;
}

void setCurrentThreadName(std::string_view name)
{
    if (name.empty())
        return;
    // pthread_setname_np refuses a longer name instead of cutting it, and it needs a terminating
    // zero that a view may lack; hence the shortened copy.
    const std::string systemName(name.substr(0, kMaxSystemThreadNameBytes));
    pthread_setname_np(pthread_self(), systemName.c_str());
}

bool useTimeSharingScheduling(ThreadHandle handle)
{
    int policy = 0;
    sched_param parameters {};
    if (pthread_getschedparam(handle, &policy, &parameters) != 0)
        return false;
    if (policy == SCHED_OTHER && parameters.sched_priority == 0)
        return true;
    // SCHED_OTHER accepts only priority 0, so a priority left from a real-time policy must be
    // cleared before the switch.
    parameters.sched_priority = 0;
    return pthread_setschedparam(handle, SCHED_OTHER, &parameters) == 0;
}

void sleepMs(std::int32_t milliseconds)
{
    if (milliseconds == 0)
        return;
    if (milliseconds < 0) {
        // pause returns after a handled signal, so the loop sends the thread back to waiting.
        for (;;)
            pause();
    }
    timespec deadline {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // Sleeping 1500 ms from 10.7 s gives 11 s and 1200000000 ns, which the carry below turns into
    // 12 s and 200000000 ns. Both parts are under a second, so one carry is enough.
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    // An absolute deadline: a signal that interrupts the wait does not lengthen or shorten it.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) { }
}

} // namespace Platform
