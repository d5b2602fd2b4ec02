#pragma once

#include "platform/CivilTime.h"
#include "platform/PlatformApi.h"

#include <cstdint>
#include <optional>

namespace Platform {

// The local time zone from the system's time-zone data (the C library's, TZ honoured and read
// again at every call). Callable from any thread, though a change of TZ while another thread
// calls is the changer's race.

// The local clock's date and time now. When the C library cannot place the current time, that of
// second 1 after 1970-01-01 00:00 UTC.
[[nodiscard]] PLATFORM_API CivilTime getCurrentLocalTime();
// The local clock's date and time at a moment in seconds since 1970-01-01 00:00 UTC; none when the
// C library cannot place it.
[[nodiscard]] PLATFORM_API std::optional<CivilTime> getLocalTimeOf(std::int64_t unixSeconds);
// The reverse: the moment, in seconds since 1970-01-01 00:00 UTC, at which the local clock reads
// the time (placed as the C library's mktime places it); none when it cannot be placed.
[[nodiscard]] PLATFORM_API std::optional<std::int64_t> getUnixTimeOfLocal(const CivilTime& clockTime);

// The daylight-saving shift, in seconds, in force at a moment given in local standard time (the
// clock as it would read without daylight-saving time): 0 in standard time or when the C library
// cannot place the moment; usually 3600 during daylight-saving time.
[[nodiscard]] PLATFORM_API std::int32_t getDaylightShiftOfStandardTime(const CivilTime& standardTime);

// The same for a moment given as the local clock reads it. A clock time that occurs twice (the
// hour repeated when daylight-saving time ends) or never (the hour skipped when it begins) is
// placed as the C library's mktime places it.
[[nodiscard]] PLATFORM_API std::int32_t getDaylightShiftOfClockTime(const CivilTime& clockTime);

} // namespace Platform
