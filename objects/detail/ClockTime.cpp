/*
 * Splits the count into whole days, which become a date through the day-number calendar, and
 * leftover seconds: 90061 is one day and 3661 seconds, giving 1901-01-02 01:01:01.
 */
#include "objects/detail/ClockTime.h"

#include "objects/CmTime.h"
#include "objects/detail/DayNumbers.h"

namespace Objects::detail {

Platform::CivilTime toCivilTime(std::int64_t secondsSince1901)
{
    const std::int64_t seconds = secondsSince1901 % CmTime::kSecondsPerDay;
    const CalendarDate date = calendarDateOf(secondsSince1901 / CmTime::kSecondsPerDay + CmTime::kEpochDayNumber);
    return { static_cast<std::int32_t>(date.year), date.month, date.day, static_cast<std::int32_t>(seconds / 3600),
        static_cast<std::int32_t>(seconds % 3600 / 60), static_cast<std::int32_t>(seconds % 60) };
}

} // namespace Objects::detail
