#include "objects/detail/DayNumbers.h"

namespace Objects::detail {

namespace {

constexpr std::int64_t kDaysPer400Years = 146097;
constexpr std::int64_t kDaysPer4Years = 1461;
// The day numbers are counted from 1 March of year 0.
constexpr std::int64_t kMarchOfYearZero = 1721119;
constexpr std::int64_t kInverseOffset = 6884477;

std::int64_t floorDivide(std::int64_t dividend, std::int64_t divisor)
{
    const std::int64_t quotient = dividend / divisor;
    return (dividend % divisor != 0 && (dividend < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

} // namespace

std::int64_t dayNumberOf(std::int64_t year, std::int32_t month, std::int32_t day)
{
    // Years begin on 1 March, so that the leap day ends them.
    const bool januaryOrFebruary = month <= 2;
    const std::int64_t marchYear = januaryOrFebruary ? year - 1 : year;
    const std::int64_t monthTerm = januaryOrFebruary ? (153 * month + 1379) / 5 : (153 * month - 457) / 5;
    const std::int64_t century = floorDivide(marchYear, 100);
    const std::int64_t yearInCentury = marchYear - 100 * century;
    return day + (yearInCentury * kDaysPer4Years) / 4 + monthTerm + floorDivide(century * kDaysPer400Years, 4)
        + kMarchOfYearZero;
}

CalendarDate calendarDateOf(std::int64_t dayNumber)
{
    const std::int64_t century = floorDivide(4 * dayNumber - kInverseOffset, kDaysPer400Years);
    const std::int64_t rest = (4 * dayNumber - kDaysPer400Years * century - kInverseOffset) | 3;
    // q / 5 is the day within a year that begins on 1 March.
    const std::int64_t q = ((rest % kDaysPer4Years) / 4) * 5 + 2;
    CalendarDate date;
    date.day = static_cast<std::int32_t>((q % 153 + 5) / 5);
    date.month = static_cast<std::int32_t>(q >= 1530 ? q / 153 - 9 : q / 153 + 3);
    date.year = rest / kDaysPer4Years + 100 * century + (date.month <= 2 ? 1 : 0);
    return date;
}

} // namespace Objects::detail
