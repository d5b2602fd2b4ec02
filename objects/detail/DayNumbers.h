#pragma once

#include <cstdint>

namespace Objects::detail {

// A proleptic Gregorian date: the year counts on through year 0 (1 BC).
struct CalendarDate {
    std::int64_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
};

// Julian day numbers of the proleptic Gregorian calendar (2000-01-01 is 2451545), by the
// March-based formula and its inverse, with floor division so that every year is right. The
// fields are not checked: day 0 is the last day of the month before.
[[nodiscard]] std::int64_t dayNumberOf(std::int64_t year, std::int32_t month, std::int32_t day);
[[nodiscard]] CalendarDate calendarDateOf(std::int64_t dayNumber);

} // namespace Objects::detail
