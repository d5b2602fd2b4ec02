#pragma once

#include <cstdint>

class CmTime;

// A file system's date and time: seconds since 1904-01-01 00:00 UTC in 48 bits (high 16, low 32)
// and a fraction of a second in 1/65536.
struct UTCDateTime {
    std::uint16_t highSeconds = 0;
    std::uint32_t lowSeconds = 0;
    std::uint16_t fraction = 0;
};

// Seconds from 1904-01-01 to 1970-01-01.
inline constexpr std::int64_t kSecondsFrom1904To1970 = 2082844800;

// The moment as the object library's local time (whole seconds; the fraction is dropped). False,
// the time unchanged, when the moment cannot be placed in the local time zone or lies outside
// CmTime's range.
[[nodiscard]] bool convertFileTime(const UTCDateTime& dateTime, CmTime& time);
