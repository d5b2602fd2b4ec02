/*
 * Converts a CmTime to and from clock text in the platform's locale format, and writes its seconds
 * as a duration. Both directions go through Platform::CivilTime and have to tell a bare time of
 * day from a time on a certain date. Text that cannot be formatted or parsed is reported as false.
 */
#include "objects/CmTime.h"

#include "core/text/FormatDuration.h"
#include "core/text/String.h"
#include "objects/CmDate.h"
#include "objects/detail/ClockTime.h"
#include "objects/detail/DayNumbers.h"
#include "platform/LocaleDateFormat.h"

#include <array>
#include <limits>

namespace {

Platform::DateTimeStyle timeStyleOf(std::int32_t style)
{
    switch (style) {
    case CmTime::kMediumStyle:
        return Platform::DateTimeStyle::Medium;
    case CmTime::kLongStyle:
        return Platform::DateTimeStyle::Long;
    case CmTime::kFullStyle:
        return Platform::DateTimeStyle::Full;
    default:
        return Platform::DateTimeStyle::Short;
    }
}

bool isFirstOf1970(const Platform::CivilTime& time)
{
    return time.year == 1970 && time.month == 1 && time.day == 1;
}

} // namespace

bool CmTime::getLocaleText(String& text, std::int32_t style) const
{
    Platform::CivilTime clock = Objects::detail::toCivilTime(getClockSeconds());
    // A time of day carries no date, so today's date completes the civil time. It is not printed,
    // as the date style is None.
    if (isTimeOfDay()) {
        CmDate today;
        today.setToday();
        clock.year = today.getYear();
        clock.month = today.getMonth();
        clock.day = today.getDay();
    }
    const auto formatted = Platform::formatLocaleDateTime(clock, Platform::DateTimeStyle::None, timeStyleOf(style));
    if (!formatted)
        return false;
    text.assign(formatted->c_str(), static_cast<std::int32_t>(formatted->size()), false);
    return true;
}

bool CmTime::setFromLocaleText(const char16_t* text)
{
    if (text == nullptr)
        return false;
    using Platform::DateTimeStyle;
    // The first style that parses decides; the later ones are not tried, even if the result is
    // then refused.
    for (const DateTimeStyle style :
        { DateTimeStyle::Full, DateTimeStyle::Long, DateTimeStyle::Medium, DateTimeStyle::Short }) {
        const auto parsed = Platform::parseLocaleDateTime(text, DateTimeStyle::None, style);
        if (!parsed)
            continue;
        // A parsed date of 1970-01-01 is taken to mean that the text gave only a clock time.
        if (isFirstOf1970(*parsed))
            return setTimeOfDay(parsed->hour, parsed->minute, parsed->second);
        const std::int64_t dayNumber = Objects::detail::dayNumberOf(parsed->year, parsed->month, parsed->day);
        // Checked in 64 bits before the cast below, which would otherwise wrap: 4294967296 would
        // become day 0.
        if (dayNumber < 1 || dayNumber > std::numeric_limits<std::uint32_t>::max())
            return false;
        const CmDate date(static_cast<std::uint32_t>(dayNumber));
        return setLocalTime(date, parsed->hour, parsed->minute, parsed->second);
    }
    return false;
}

void CmTime::getDurationText(String& text, bool round) const
{
    formatDuration(text, m_seconds, round);
}
