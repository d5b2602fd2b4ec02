/*
 * Checks formatHttpDate against fixed examples, against the C library for 20000 instants, and for
 * an empty date. httpDateOf expects success and returns the text.
 */
#include "objects/HttpDate.h"

#include "core/text/String.h"
#include "objects/CmDate.h"
#include "objects/CmTime.h"
#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>

namespace {

// Day 0 of Unix time has this number in CmDate, so an instant's day count is shifted by it.
constexpr std::int64_t kUnixEpochDayNumber = 2440588;
constexpr std::int64_t kSecondsPerDay = 86400;

std::string httpDateOf(const CmDate& date, const CmTime& time)
{
    String text("unchanged");
    EXPECT_TRUE(formatHttpDate(date, time, text));
    return text.text8();
}

} // namespace

TEST(HttpDate, WritesTheImfFixdateForm)
{
    EXPECT_EQ(httpDateOf(CmDate(6, 11, 1994), CmTime(8, 49, 37)), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(httpDateOf(CmDate(1, 1, 2000), CmTime(8, 5, 3)), "Sat, 01 Jan 2000 08:05:03 GMT");
    EXPECT_EQ(httpDateOf(CmDate(30, 4, 2001), CmTime(0, 0, 0)), "Mon, 30 Apr 2001 00:00:00 GMT");
    EXPECT_EQ(httpDateOf(CmDate(1, 5, 2001), CmTime(23, 59, 59)), "Tue, 01 May 2001 23:59:59 GMT");
}

TEST(HttpDate, TakesTheStoredTimeOfDayWithoutShift)
{
    // The zone is set before the CmTime is built with its date. Summer noon is expected as 11:00,
    // one hour less for daylight saving; converting New York time to GMT would have given 16:00.
    const TestSupport::EnvironmentScope zone("TZ", "America/New_York");
    const CmDate date(1, 7, 2000);
    const CmTime summerNoon(date, 12, 0, 0);
    EXPECT_EQ(httpDateOf(date, summerNoon), "Sat, 01 Jul 2000 11:00:00 GMT");
}

TEST(HttpDate, AgreesWithTheCLibraryForInstantsAcrossTheRange)
{
    // The fixed seed gives the same instants on each run with the same library.
    std::mt19937_64 random(7231);
    // From 1601 to 9999: the C library's four-digit years.
    std::uniform_int_distribution<std::int64_t> instants(-11644473600, 253402300799);
    for (int round = 0; round < 20000; ++round) {
        const std::time_t instant = instants(random);
        std::tm utc {};
        ASSERT_NE(gmtime_r(&instant, &utc), nullptr);
        char expected[64];
        ASSERT_GT(std::strftime(expected, sizeof expected, "%a, %d %b %Y %H:%M:%S GMT", &utc), 0u);
        std::int64_t days = instant / kSecondsPerDay;
        std::int64_t secondOfDay = instant % kSecondsPerDay;
        // Division rounds toward zero, so instants before 1970 need a correction: -1 gives day 0
        // and second -1, which becomes day -1 and second 86399.
        if (secondOfDay < 0) {
            secondOfDay += kSecondsPerDay;
            --days;
        }
        const CmDate date(std::uint32_t(days + kUnixEpochDayNumber));
        CmTime time;
        // Up to 999 whole days are added on top, which must not change the written time of day.
        time.setSeconds(std::uint32_t(secondOfDay) + CmTime::kSecondsPerDay * std::uint32_t(round % 1000));
        ASSERT_EQ(httpDateOf(date, time), expected) << instant;
    }
}

TEST(HttpDate, NoDateGivesNoText)
{
    String text("unchanged");
    EXPECT_FALSE(formatHttpDate(CmDate(), CmTime(1, 2, 3), text));
    // A refused date leaves the caller's text untouched.
    EXPECT_STREQ(text.text8(), "unchanged");
}
