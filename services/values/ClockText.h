#pragma once

#include <cstdint>

class String;

// How formatClock names the unit of the largest part.
enum ClockUnit : std::int32_t {
    kNoClockUnit = 0,
    kShortClockUnit = 1, // "h", "m", "s" (also for any other mode not listed)
    kClockUnitWords = 2, // "hour(s)", "minute(s)", "second(s)", translated
};

// Seconds as a clock reading that starts with its largest part: "1:02:05" (hours), "2:05"
// (minutes) or "5" (seconds); padded, every part has two digits ("01:02:05", "05"). With a unit
// mode, a space and the unit of the largest part follow.
void formatClock(String& text, std::uint32_t seconds, bool padded, std::int32_t unitMode);
// Seconds as hours, minutes and seconds: "1:02:05", padded "01:02:05".
void formatHMS(String& text, std::uint32_t seconds, bool padded);
