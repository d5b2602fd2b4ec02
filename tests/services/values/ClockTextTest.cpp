/*
 * Checks how a number of seconds is written as clock text. formatClock begins with the largest
 * part that is not zero and may add a unit, while formatHMS writes hours, minutes and seconds
 * every time. Padding affects the leading part only.
 */
#include "services/values/ClockText.h"

#include "core/text/String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

std::u16string clockText(std::uint32_t seconds, bool padded, std::int32_t unitMode)
{
    // The earlier content shows that formatting replaces the text and does not append to it.
    String text(u"old");
    formatClock(text, seconds, padded, unitMode);
    return text.text16();
}

TEST(ClockText, StartsWithTheLargestPart)
{
    // 3725 is 1 * 3600 + 2 * 60 + 5, hence 1:02:05. The unit word follows the leading number
    // alone: 119 seconds is 1:59 and still "minute", 120 is 2:00 and "minutes".
    const struct {
        std::uint32_t seconds;
        bool padded;
        std::int32_t unitMode;
        const char16_t* expected;
    } cases[] = {
        { 3725, false, kShortClockUnit, u"1:02:05 h" },
        { 125, false, kShortClockUnit, u"2:05 m" },
        { 5, false, kShortClockUnit, u"5 s" },
        { 3725, true, kNoClockUnit, u"01:02:05" },
        { 125, true, kNoClockUnit, u"02:05" },
        { 5, true, kNoClockUnit, u"05" },
        { 0, false, kNoClockUnit, u"0" },
        { 59, false, 7, u"59 s" }, // any other mode: the short unit
        { 3600, false, kClockUnitWords, u"1:00:00 hour" },
        { 7200, false, kClockUnitWords, u"2:00:00 hours" },
        { 60, false, kClockUnitWords, u"1:00 minute" },
        { 119, false, kClockUnitWords, u"1:59 minute" },
        { 120, false, kClockUnitWords, u"2:00 minutes" },
        { 1, false, kClockUnitWords, u"1 second" },
        { 0, false, kClockUnitWords, u"0 seconds" },
        { 360000, true, kShortClockUnit, u"100:00:00 h" },
        { std::numeric_limits<std::uint32_t>::max(), false, kNoClockUnit, u"1193046:28:15" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(clockText(c.seconds, c.padded, c.unitMode), c.expected) << c.seconds << " mode " << c.unitMode;
}

// Hours do not roll over into days: 90061 is 25 * 3600 + 61, shown as 25:01:01.
TEST(ClockText, HoursMinutesSecondsAlways)
{
    String text;
    formatHMS(text, 5, false);
    EXPECT_EQ(std::u16string(text.text16()), u"0:00:05");
    formatHMS(text, 3725, true);
    EXPECT_EQ(std::u16string(text.text16()), u"01:02:05");
    formatHMS(text, 90061, false);
    EXPECT_EQ(std::u16string(text.text16()), u"25:01:01");
}

} // namespace
