/*
 * Converts 48-bit counts of seconds since 1904 UTC into local times and checks the result under a
 * fixed time zone. Moments are written as seconds since 1970 and turned into file times by a
 * helper.
 */
#include "files/environment/FileTimeConversion.h"

#include "objects/CmDate.h"
#include "objects/CmTime.h"

#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

namespace {

// The file-system form of a moment given in seconds since 1970 UTC.
UTCDateTime fileTimeOf(std::int64_t unixSeconds, std::uint16_t fraction = 0)
{
    // Moves the count to the 1904 start, then splits it into a high 16-bit and a low 32-bit part.
    // For 2240524800 the sum is 4323369600, just past 2^32, so the high part is 1 and the low part
    // 28402304.
    const std::int64_t seconds = unixSeconds + kSecondsFrom1904To1970;
    return UTCDateTime { std::uint16_t(seconds >> 32), std::uint32_t(seconds), fraction };
}

} // namespace

TEST(FileTimeConversion, GivesTheLocalTimeOfTheMoment)
{
    const TestSupport::EnvironmentScope zone("TZ", "America/New_York");
    struct Case {
        std::int64_t unixSeconds;
        CmDate date;
        std::int32_t hour, minute, second;
    };
    const Case cases[] = {
        { 962467200, CmDate(1, 7, 2000), 12, 0, 0 }, // 16:00 UTC in summer time
        { 947957445, CmDate(15, 1, 2000), 12, 30, 45 }, // 17:30:45 UTC in standard time
        { 0, CmDate(31, 12, 1969), 19, 0, 0 },
    };
    for (const Case& test : cases) {
        CmTime converted;
        // The largest fraction, almost a whole second, must be dropped and not rounded up into the
        // next second.
        ASSERT_TRUE(convertFileTime(fileTimeOf(test.unixSeconds, 0xFFFF), converted)) << test.unixSeconds;
        const CmTime expected(test.date, test.hour, test.minute, test.second);
        EXPECT_EQ(converted.getSeconds(), expected.getSeconds()) << test.unixSeconds;
        EXPECT_EQ(converted.getHour(), test.hour);
    }
    // 1904-01-01 00:00 UTC itself: the 48-bit count of zero.
    CmTime start;
    ASSERT_TRUE(convertFileTime(UTCDateTime {}, start));
    EXPECT_EQ(start.getSeconds(), CmTime(CmDate(31, 12, 1903), 19, 0, 0).getSeconds());
}

TEST(FileTimeConversion, RefusesMomentsOutsideTheTimeRange)
{
    const TestSupport::EnvironmentScope zone("TZ", "UTC");
    CmTime time;
    // A recognizable value set beforehand: a refused conversion must leave its output untouched,
    // as the last check confirms.
    time.setSeconds(1234);
    EXPECT_FALSE(convertFileTime(fileTimeOf(2240524800), time)) << "2041";
    EXPECT_FALSE(convertFileTime(UTCDateTime { 0xFFFF, 0xFFFFFFFF, 0 }, time));
    EXPECT_EQ(time.getSeconds(), 1234u);
}
