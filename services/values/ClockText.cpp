/*
 * Turns a count of seconds into clock text by division and remainder. formatClock() leaves out
 * leading parts that are zero and hands the same remainders to unitText(), so the unit fits the
 * first number shown; formatHMS() keeps the hours even at zero. Hours are not wrapped at 24: 90000
 * gives "25:00:00".
 */
#include "services/values/ClockText.h"

#include "core/text/DurationUnitWords.h"
#include "core/text/String.h"

namespace {

constexpr std::uint32_t kSecondsPerMinute = 60;
constexpr std::uint32_t kSecondsPerHour = 3600;

// The unit of the clock's largest part, as a word or a letter.
const char16_t* unitText(std::uint32_t hours, std::uint32_t secondsInHour, std::uint32_t seconds, std::int32_t mode)
{
    using namespace DurationUnitWords;
    const bool words = mode == kClockUnitWords;
    // The parameters hide the unit words of the same names, hence the qualified
    // DurationUnitWords::hours here and DurationUnitWords::seconds below.
    if (hours > 0)
        return words ? forCount(hours, hour, DurationUnitWords::hours) : u"h";
    if (secondsInHour >= kSecondsPerMinute)
        return words ? forCount(secondsInHour / kSecondsPerMinute, minute, minutes) : u"m";
    return words ? forCount(seconds, second, DurationUnitWords::seconds) : u"s";
}

} // namespace

void formatClock(String& text, std::uint32_t seconds, bool padded, std::int32_t unitMode)
{
    // 3725 gives 1 hour, 125 seconds in the hour and 5 in the minute: "1:02:05".
    const std::uint32_t hours = seconds / kSecondsPerHour;
    const std::uint32_t secondsInHour = seconds % kSecondsPerHour;
    const std::uint32_t secondsInMinute = seconds % kSecondsPerMinute;
    if (hours > 0)
        text.format(
            padded ? u"%.2u:%.2u:%.2u" : u"%u:%.2u:%.2u", hours, secondsInHour / kSecondsPerMinute, secondsInMinute);
    else if (secondsInHour >= kSecondsPerMinute)
        text.format(padded ? u"%.2u:%.2u" : u"%u:%.2u", secondsInHour / kSecondsPerMinute, secondsInMinute);
    else
        text.format(padded ? u"%.2u" : u"%u", secondsInMinute);
    if (unitMode == kNoClockUnit)
        return;
    text.append(u' ');
    text.append(unitText(hours, secondsInHour, secondsInMinute, unitMode));
}

void formatHMS(String& text, std::uint32_t seconds, bool padded)
{
    // % and / bind equally, left to right: 3725 % 3600 / 60 is 125 / 60, so 2 minutes.
    text.format(padded ? u"%.2u:%.2u:%.2u" : u"%u:%.2u:%.2u", seconds / kSecondsPerHour,
        seconds % kSecondsPerHour / kSecondsPerMinute, seconds % kSecondsPerMinute);
}
