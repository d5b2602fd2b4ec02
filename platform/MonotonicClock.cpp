/*
 * Joins the system's monotonic seconds and nanoseconds into whole milliseconds: 2 s and
 * 345,678,901 ns give 2345.
 */
#include "platform/MonotonicClock.h"

#include <ctime>

namespace Platform {

std::uint64_t monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

} // namespace Platform
