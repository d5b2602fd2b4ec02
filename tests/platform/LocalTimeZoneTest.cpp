/*
 * Sets the TZ environment variable to a named zone and compares the platform's local-time
 * functions with answers worked out beforehand or bracketed by the system clock. The scope object
 * holding TZ is created before the call under test in every loop, so the results do not hang on
 * the machine's own zone. Two tests ask for the daylight-saving shift, once for times as the clock
 * shows them and once for standard times; the other two tie local fields to moments in UTC.
 */
#include "platform/LocalTimeZone.h"

#include "tests/support/CivilTimePrinting.h"
#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

using Platform::CivilTime;
using TestSupport::EnvironmentScope;

namespace {

// The shift is in seconds on top of standard time: 3600 for the usual hour, 1800 for half an hour,
// 0 outside daylight-saving time.
struct ShiftCase {
    const char* zone;
    CivilTime time;
    std::int32_t shift;
};

} // namespace

TEST(LocalTimeZone, ClockTimesTakeTheirShiftFromTheZoneData)
{
    // The clock skips 2:00 to 2:59:59 in spring and shows 1:00 to 1:59:59 twice in autumn, so the
    // boundary rows stay just outside those hours, where the answer is unambiguous: 1:59:59 and
    // 3:00:00 in April 2002, 0:59:59 and 2:00:00 in October 2004.
    const ShiftCase cases[] = {
        { "America/New_York", { 2000, 7, 1, 12, 0, 0 }, 3600 },
        { "America/New_York", { 2000, 1, 15, 12, 0, 0 }, 0 },
        // Until 2006: first Sunday of April at 2:00 to last Sunday of October at 2:00.
        { "America/New_York", { 2002, 4, 7, 1, 59, 59 }, 0 },
        { "America/New_York", { 2002, 4, 7, 3, 0, 0 }, 3600 },
        { "America/New_York", { 2004, 10, 31, 0, 59, 59 }, 3600 },
        { "America/New_York", { 2004, 10, 31, 2, 0, 0 }, 0 },
        { "America/New_York", { 1978, 4, 30, 3, 0, 0 }, 3600 },
        { "America/New_York", { 1978, 4, 29, 12, 0, 0 }, 0 },
        // Since 2007 it begins on the second Sunday of March: a fixed rule of before would miss this.
        { "America/New_York", { 2010, 3, 20, 12, 0, 0 }, 3600 },
        { "America/New_York", { 2010, 11, 2, 12, 0, 0 }, 3600 },
        { "Europe/Berlin", { 2020, 7, 1, 12, 0, 0 }, 3600 },
        { "Europe/Berlin", { 2020, 12, 1, 12, 0, 0 }, 0 },
        // Southern summer lies around January.
        { "Australia/Sydney", { 2020, 1, 15, 12, 0, 0 }, 3600 },
        { "Australia/Sydney", { 2020, 7, 15, 12, 0, 0 }, 0 },
        // Half an hour on Lord Howe Island.
        { "Australia/Lord_Howe", { 2020, 1, 15, 12, 0, 0 }, 1800 },
        { "UTC", { 2000, 7, 1, 12, 0, 0 }, 0 },
        { "Asia/Tokyo", { 2000, 7, 1, 12, 0, 0 }, 0 },
    };
    for (const ShiftCase& test : cases) {
        const EnvironmentScope zone("TZ", test.zone);
        EXPECT_EQ(Platform::getDaylightShiftOfClockTime(test.time), test.shift) << test.zone << " " << test.time;
    }
}

TEST(LocalTimeZone, StandardTimesChangeAtTheSameMomentsAsTheClock)
{
    // Standard time neither skips nor repeats, so the rows on both sides of a change are one
    // second apart. The 1901 row lies before the first moment that a signed 32-bit Unix time can
    // hold, in December of that year.
    const ShiftCase cases[] = {
        // 2:00 standard time on 7 April 2002 is the first second of daylight-saving time.
        { "America/New_York", { 2002, 4, 7, 1, 59, 59 }, 0 },
        { "America/New_York", { 2002, 4, 7, 2, 0, 0 }, 3600 },
        // It ends at 1:00 standard time, which the clock shows as 2:00.
        { "America/New_York", { 2004, 10, 31, 0, 59, 59 }, 3600 },
        { "America/New_York", { 2004, 10, 31, 1, 0, 0 }, 0 },
        { "America/New_York", { 2000, 7, 1, 11, 0, 0 }, 3600 },
        { "Australia/Lord_Howe", { 2020, 1, 15, 12, 0, 0 }, 1800 },
        { "UTC", { 2000, 7, 1, 12, 0, 0 }, 0 },
        { "America/New_York", { 1901, 1, 1, 0, 0, 0 }, 0 },
        { "America/New_York", { 2037, 2, 6, 6, 28, 15 }, 0 },
    };
    for (const ShiftCase& test : cases) {
        const EnvironmentScope zone("TZ", test.zone);
        EXPECT_EQ(Platform::getDaylightShiftOfStandardTime(test.time), test.shift) << test.zone << " " << test.time;
    }
}

TEST(LocalTimeZone, CurrentLocalTimeIsTheClockOfTheZone)
{
    using namespace std::chrono;
    // Neither zone has daylight-saving time now, so one fixed offset holds on whatever day the
    // test runs.
    for (const auto& [zone, offset] : { std::pair { "UTC", hours(0) }, std::pair { "Asia/Tokyo", hours(9) } }) {
        const EnvironmentScope environment("TZ", zone);
        // The civil time has whole seconds only. Without rounding down, a start at 10.7 s would
        // seem later than a reading of 10 s.
        const auto before = floor<seconds>(system_clock::now());
        const CivilTime now = Platform::getCurrentLocalTime();
        const auto after = floor<seconds>(system_clock::now());
        // Reads the local fields as if they were UTC; taking the offset off then gives the real
        // moment. In Tokyo 09:00 less nine hours is 00:00 UTC.
        const sys_seconds shown = sys_days(year(now.year) / month(unsigned(now.month)) / day(unsigned(now.day)))
            + hours(now.hour) + minutes(now.minute) + seconds(now.second);
        EXPECT_GE(shown - offset, before) << zone;
        EXPECT_LE(shown - offset, after) << zone;
    }
}

TEST(LocalTimeZone, AClockTimeIsPlacedAtTheMomentItWasReadFrom)
{
    // 2020-02-03 04:05:06 UTC and 2021-07-01 12:00:00 UTC: winter and summer.
    for (const char* zone : { "UTC", "Europe/Berlin", "America/New_York" }) {
        const EnvironmentScope environment("TZ", zone);
        // In New York these are 23:05:06 on the day before, at five hours behind, and 08:00:00, at
        // four. Neither falls in a repeated hour, so the way back has one answer.
        for (const std::int64_t moment : { std::int64_t(1580702706), std::int64_t(1625140800) }) {
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(moment));
            const auto local = Platform::getLocalTimeOf(moment);
            ASSERT_TRUE(local);
            EXPECT_EQ(Platform::getUnixTimeOfLocal(*local), moment);
        }
    }
}
