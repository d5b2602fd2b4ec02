/*
 * Checks that CmTime keeps a 32-bit count of local standard seconds from 1 January 1901 and shows
 * it as the local clock, with the summer hour added where the zone has one. The time zone comes
 * from the TZ variable, so a test that depends on it sets the zone before it makes any time.
 * Expected values are worked out by hand around known clock changes or taken from localtime_r()
 * over nearly the whole range. Bare times of day, refusals, persistence, the ITime interface and
 * locale texts are covered as well.
 */
#include "objects/CmTime.h"

#include "core/base/ClassFactory.h"
#include "core/text/String.h"
#include "objects/CmDate.h"
#include "tests/core/ReferenceCount.h"
#include "tests/objects/FakeAttributeSet.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <random>

using TestSupport::EnvironmentScope;

namespace {

// 69 years with 17 leap days make 25202 days of 86400 seconds.
constexpr std::int64_t kSecondsFrom1901To1970 = 2177452800;
// Negative because New York lies west of Greenwich. The summer hour is left out, as it is in the
// stored count.
constexpr std::int64_t kNewYorkStandardOffset = -5 * 3600;

// A clock reading as one value, so that a single EXPECT_EQ compares all six fields and a failure
// prints both readings.
struct Clock {
    std::int32_t year, month, day, hour, minute, second;
    friend bool operator==(const Clock&, const Clock&) = default;
};

std::ostream& operator<<(std::ostream& out, const Clock& clock)
{
    return out << clock.year << "-" << clock.month << "-" << clock.day << " " << clock.hour << ":" << clock.minute
               << ":" << clock.second;
}

Clock clockOf(const CmTime& time)
{
    CmDate date;
    time.getDate(date);
    return { date.getYear(), date.getMonth(), date.getDay(), time.getHour(), time.getMinute(), time.getSecond() };
}

// Goes through the constructor, which cannot report a refusal: a time outside the range shows up
// here as 0.
std::uint32_t storedSeconds(const CmDate& date, std::int32_t hour, std::int32_t minute, std::int32_t second)
{
    return CmTime(date, hour, minute, second).getSeconds();
}

// Summer time only shows in a zone that has it.
class CmTimeInNewYork : public testing::Test {
protected:
    // As a fixture member it is constructed before the test body and destroyed after it, so the
    // zone holds for every time the test makes.
    EnvironmentScope m_zone { "TZ", "America/New_York" };
};

} // namespace

TEST_F(CmTimeInNewYork, StoresLocalStandardTime)
{
    const CmDate july(1, 7, 2000);
    const CmTime noon(july, 12, 0, 0);
    // 1 July 2000 is 36341 days after the epoch, so midnight is 36341 * 86400 = 3139862400.
    const std::uint32_t midnight = (july.getJulianDayNumber() - CmTime::kEpochDayNumber) * CmTime::kSecondsPerDay;
    // Noon on the summer clock is 11:00 standard time, so an hour is taken off for storing and put
    // back for showing.
    EXPECT_EQ(noon.getSeconds(), midnight + 12 * 3600 - 3600);
    EXPECT_TRUE(noon.isDaylightSaving());
    EXPECT_EQ(clockOf(noon), (Clock { 2000, 7, 1, 12, 0, 0 }));

    const CmTime winterNoon(CmDate(1, 1, 2000), 12, 0, 0);
    EXPECT_FALSE(winterNoon.isDaylightSaving());
    EXPECT_EQ(winterNoon.getSeconds() % CmTime::kSecondsPerDay, 12u * 3600);
}

TEST_F(CmTimeInNewYork, DaylightSavingTimeComesFromTheZoneData)
{
    // The first six rows are pairs on either side of a change. On 7 April 2002, for example, the
    // clock goes from 1:59:59 straight to 3:00:00, so those two rows are one second apart.
    const struct {
        Clock clock;
        bool daylightSaving;
    } cases[] = {
        { { 2002, 4, 7, 1, 59, 59 }, false },
        { { 2002, 4, 7, 3, 0, 0 }, true },
        { { 2004, 10, 30, 23, 0, 0 }, true },
        { { 2004, 10, 31, 3, 0, 0 }, false },
        { { 1978, 4, 29, 12, 0, 0 }, false },
        { { 1978, 4, 30, 12, 0, 0 }, true },
        // The rules changed in 2007: March is summer time now.
        { { 2010, 3, 20, 12, 0, 0 }, true },
        { { 2010, 11, 2, 12, 0, 0 }, true },
        { { 2010, 11, 8, 12, 0, 0 }, false },
    };
    for (const auto& test : cases) {
        const Clock& clock = test.clock;
        const CmTime time(CmDate(clock.day, clock.month, clock.year), clock.hour, clock.minute, clock.second);
        EXPECT_EQ(time.isDaylightSaving(), test.daylightSaving) << clock;
        // The hour taken off when storing and the hour added when showing must cancel out, also
        // right beside a change.
        EXPECT_EQ(clockOf(time), clock);
    }
}

TEST_F(CmTimeInNewYork, ShowsWhatTheSystemClockShowsAcrossTheRange)
{
    std::mt19937_64 random(20240601);
    // The bounds keep the cast to 32 bits below from wrapping. The lowest instant gives a stored
    // count of exactly 86400, one day after the epoch, and the highest ends ten hours below the
    // largest count.
    std::uniform_int_distribution<std::int64_t> instants(
        -kSecondsFrom1901To1970 - kNewYorkStandardOffset + CmTime::kSecondsPerDay,
        std::int64_t(std::numeric_limits<std::uint32_t>::max()) - kSecondsFrom1901To1970 + kNewYorkStandardOffset);
    for (int round = 0; round < 20000; ++round) {
        const std::time_t instant = instants(random);
        std::tm local {};
        ASSERT_NE(localtime_r(&instant, &local), nullptr);
        CmTime time;
        // The same fixed offset is added in summer and winter, because the count is standard time
        // and the summer hour is left for CmTime to find.
        time.setSeconds(std::uint32_t(instant + kSecondsFrom1901To1970 + kNewYorkStandardOffset));
        const Clock expected { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
            local.tm_sec };
        ASSERT_EQ(clockOf(time), expected) << instant;
        ASSERT_EQ(time.isDaylightSaving(), local.tm_isdst > 0) << instant;
        // Back from the clock: the same clock, and the same moment outside the repeated hour.
        const CmTime again(
            CmDate(expected.day, expected.month, expected.year), expected.hour, expected.minute, expected.second);
        ASSERT_EQ(clockOf(again), expected) << instant;
        // In autumn a reading such as 1:30 occurs twice, an hour apart, and the clock alone cannot
        // tell which one was meant. From 3:00 on a reading names a single moment.
        if (expected.hour >= 3) {
            ASSERT_EQ(again.getSeconds(), time.getSeconds()) << instant;
        }
    }
}

TEST(CmTime, BareTimesOfDayAreNeverShifted)
{
    // January is summer in Sydney, so a bare time treated as a moment on 1 January would be at
    // risk of a summer hour.
    const EnvironmentScope southernSummer("TZ", "Australia/Sydney");
    const CmTime time(13, 5, 9);
    EXPECT_EQ(time.getSeconds(), 13u * 3600 + 5 * 60 + 9);
    EXPECT_TRUE(time.isTimeOfDay());
    EXPECT_FALSE(time.isDaylightSaving());
    EXPECT_EQ(clockOf(time), (Clock { 1901, 1, 1, 13, 5, 9 }));
}

TEST(CmTime, TimesOutsideTheRangeAreRefusedNotWrapped)
{
    const EnvironmentScope zone("TZ", "UTC");
    const CmDate lastDay(6, 2, 2037);
    // The largest count is 4294967295 = 49710 * 86400 + 23295, and 23295 seconds are 6:28:15. In
    // UTC no summer hour moves this limit.
    EXPECT_EQ(storedSeconds(lastDay, 6, 28, 15), std::numeric_limits<std::uint32_t>::max());
    // Starts at a value other than 0, so that a refusal which cleared the time would be noticed
    // too.
    CmTime time(5, 0, 0);
    EXPECT_FALSE(time.setLocalTime(lastDay, 6, 28, 16));
    // One second before the epoch, which would wrap to the largest count if it were stored.
    EXPECT_FALSE(time.setLocalTime(CmDate(31, 12, 1900), 23, 59, 59));
    EXPECT_FALSE(time.setLocalTime(CmDate(), 0, 0, 0));
    // This many hours times 3600 does not fit in 32 bits, and a wrapped product could pass for a
    // valid time.
    EXPECT_FALSE(time.setLocalTime(lastDay, std::numeric_limits<std::int32_t>::max(), 0, 0));
    EXPECT_FALSE(time.setTimeOfDay(-1, 0, 0));
    EXPECT_FALSE(time.setTimeOfDay(0, 0, std::numeric_limits<std::int32_t>::min()));
    EXPECT_EQ(time.getSeconds(), 5u * 3600) << "unchanged by every refusal";
    EXPECT_EQ(storedSeconds(CmDate(1, 1, 1901), 0, 0, 0), 0u);
    // The constructor has no result to report the refusal with, so the time is left at 0.
    EXPECT_EQ(CmTime(CmDate(1, 1, 3000), 0, 0, 0).getSeconds(), 0u);
}

TEST_F(CmTimeInNewYork, TakesTheClockOfAnotherTimeOntoADate)
{
    const CmTime summerEvening(CmDate(1, 7, 2000), 21, 30, 0);
    // summerEvening is stored as 20:30 but shows 21:30. The new time takes over the shown clock,
    // not the stored count, otherwise it would be an hour early in winter.
    const CmTime winter(CmDate(1, 1, 2001), summerEvening);
    EXPECT_EQ(clockOf(winter), (Clock { 2001, 1, 1, 21, 30, 0 }));
    // A bare time has no summer hour of its own, but on a July date its 8:15 is still meant as the
    // summer clock.
    const CmTime fromBare(CmDate(1, 7, 2000), CmTime(8, 15, 0));
    EXPECT_EQ(clockOf(fromBare), (Clock { 2000, 7, 1, 8, 15, 0 }));
}

TEST_F(CmTimeInNewYork, UnadjustedFormsCountTheClockAsItIs)
{
    const CmDate july(1, 7, 2000);
    const std::uint32_t midnight = (july.getJulianDayNumber() - CmTime::kEpochDayNumber) * CmTime::kSecondsPerDay;
    const CmTime adjusted(july, 12, 0, 0, CmTime::Daylight::Adjusted);
    const CmTime unadjusted(july, 12, 0, 0, CmTime::Daylight::Unadjusted);
    EXPECT_EQ(adjusted.getSeconds(), CmTime(july, 12, 0, 0).getSeconds());
    // The unadjusted form stores 12:00 itself, an hour more than the adjusted 11:00.
    EXPECT_EQ(unadjusted.getSeconds(), midnight + 12 * 3600);

    // The stored count read as it is runs an hour behind the clock in summer, level in winter.
    struct Row {
        std::int32_t month;
        std::int32_t standardHour;
    };
    for (const Row& row : { Row { 7, 11 }, Row { 1, 12 } }) {
        const CmTime noon(CmDate(1, row.month, 2000), 12, 30, 15);
        EXPECT_EQ(noon.getHour(), 12);
        EXPECT_EQ(noon.getStandardHour(), row.standardHour);
        EXPECT_EQ(noon.getStandardMinute(), 30);
        EXPECT_EQ(noon.getStandardSecond(), 15);
        // The copy that holds the clock's count.
        const CmTime clock(noon, CmTime::Daylight::Unadjusted);
        // The unadjusted copy puts the summer hour into the count: in July the stored hour goes
        // from 11 to 12, in January it is 12 already.
        EXPECT_EQ(clock.getStandardHour(), 12);
        EXPECT_EQ(CmTime(noon, CmTime::Daylight::Adjusted).getSeconds(), noon.getSeconds());
    }
    EXPECT_EQ(CmTime(CmDate(1, 1, 1900), 0, 0, 0, CmTime::Daylight::Unadjusted).getSeconds(), 0u) << "before the range";
}

TEST(CmTime, CurrentTimeOfDayIsTheLocalClockWithoutDate)
{
    // The sign in these zone names is reversed: this zone is 14 hours ahead of UTC, so a UTC time
    // taken for local time would be far off.
    const EnvironmentScope zone("TZ", "Etc/GMT-14");
    const auto before = std::time(nullptr);
    CmTime time;
    time.setCurrentTimeOfDay();
    const auto after = std::time(nullptr);
    EXPECT_TRUE(time.isTimeOfDay());
    const auto shown = std::int64_t(time.getSeconds());
    const auto secondOfDay = [](std::time_t instant) { return (instant + 14 * 3600) % CmTime::kSecondsPerDay; };
    // The clock may tick between the calls, so the second before and the second after both count.
    // The last condition accepts a run across midnight, where the later second of the day is the
    // smaller one.
    EXPECT_TRUE(
        shown == secondOfDay(before) || shown == secondOfDay(after) || secondOfDay(after) < secondOfDay(before));
}

TEST(CmTime, ComparesHashesAndPersistsItsSeconds)
{
    const CmTime time(1, 0, 0);
    EXPECT_TRUE(time.isEqual(IPtr<CmTime>(makeObject<CmTime>(1, 0, 0))));
    EXPECT_EQ(time.compare(IPtr<CmTime>(makeObject<CmTime>(2, 0, 0))), -1);
    EXPECT_EQ(time.compare(IPtr<CmTime>(makeObject<CmTime>(0, 0, 0))), 1);
    // A date made from the same number, 3600, is an object of another class and never equal.
    EXPECT_FALSE(time.isEqual(IPtr<CmObject>(makeObject<CmDate>(3600))));
    EXPECT_EQ(time.hash(7), 3600u % 7);
    // The temporary from clone() lives until the end of this statement, so the pointer is still
    // valid when it is read.
    EXPECT_EQ(static_cast<CmTime*>(time.clone().get())->getSeconds(), 3600u);

    TestSupport::MemoryArchive archive;
    ASSERT_TRUE(time.writeTo(archive));
    // 3600 is 0x0E10, written as four bytes with the lowest first.
    EXPECT_EQ(archive.bytes(), std::vector<std::uint8_t>({ 0x10, 0x0E, 0, 0 }));
    archive.rewind();
    CmTime read;
    ASSERT_TRUE(read.readFrom(archive));
    EXPECT_EQ(read.getSeconds(), 3600u);

    TestSupport::FakeAttributeSet attributes;
    ASSERT_TRUE(time.storeAttributes(attributes));
    CmTime restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_EQ(restored.getSeconds(), 3600u);
    // One more than 32 bits can hold. Cut down to 32 bits it would be 0 and look valid, so
    // restoring has to check the range before it stores.
    ASSERT_TRUE(attributes.setInt("Seconds", std::int64_t(1) << 32, 0));
    EXPECT_FALSE(restored.restoreAttributes(attributes));
    EXPECT_EQ(restored.getSeconds(), 3600u);
}

TEST_F(CmTimeInNewYork, ServesTheTimeInterface)
{
    const IPtr<CmTime> time = makeObject<CmTime>(CmDate(1, 7, 2000), 12, 34, 56);
    FObject* object = time.get();
    const IPtr<ITime> view = queryAs<ITime>(object);
    ASSERT_TRUE(view);
    // The interface is a second reference to the same object, not a copy.
    EXPECT_EQ(TestSupport::countOf(time), 2u);
    std::int32_t hour = 0, minute = 0, second = 0;
    EXPECT_EQ(view->getHour(hour), kResultOk);
    EXPECT_EQ(view->getMinute(minute), kResultOk);
    EXPECT_EQ(view->getSecond(second), kResultOk);
    EXPECT_EQ((Clock { 0, 0, 0, hour, minute, second }), (Clock { 0, 0, 0, 12, 34, 56 }));

    const IPtr<CmDate> date = makeObject<CmDate>(5, 5, 2005);
    // Passing the time itself checks that an object of the wrong class is refused just as null is.
    FObject* notADate = time.get();
    EXPECT_EQ(view->getDate(notADate), kInvalidArgument);
    EXPECT_EQ(view->getDate(nullptr), kInvalidArgument);
    FObject* dateObject = date.get();
    EXPECT_EQ(view->getDate(dateObject), kResultOk);
    EXPECT_EQ(date->getJulianDayNumber(), CmDate(1, 7, 2000).getJulianDayNumber());
    EXPECT_EQ(TestSupport::countOf(date), 1u) << "no reference kept";

    EXPECT_EQ(view->setCurrentTimeOfDay(), kResultOk);
    EXPECT_TRUE(time->isTimeOfDay());

    // Asking for the interface ID gives an object that is a CmTime as well.
    const IPtr<FUnknown> created = ClassFactory::instance(true)->createByClassId(ITime::iid);
    EXPECT_TRUE(queryAs<ITime>(created.get()));
    EXPECT_NE(castObject<CmTime>(created.get()), nullptr);
    EXPECT_NE(castObject<CmTime>(ClassFactory::instance(true)->createByName("CmTime").get()), nullptr);
}

TEST_F(CmTimeInNewYork, LocaleTextsFollowTheEnvironment)
{
    const EnvironmentScope locale("LC_ALL", "en_US.UTF-8");
    String text;
    ASSERT_TRUE(CmTime(13, 5, 9).getLocaleText(text, CmTime::kMediumStyle));
    // The character before PM is U+202F, a narrow no-break space, so a comparison with an ordinary
    // space would fail.
    EXPECT_EQ(std::u16string(text.text16()), u"1:05:09\u202FPM");
    ASSERT_TRUE(CmTime(13, 5, 9).getLocaleText(text, CmTime::kShortStyle));
    EXPECT_EQ(std::u16string(text.text16()), u"1:05\u202FPM");
    ASSERT_TRUE(CmTime(CmDate(1, 7, 2000), 15, 4, 5).getLocaleText(text, CmTime::kLongStyle));
    // The zone name follows the date: a July time is labelled as daylight time, the January one
    // below as standard time.
    EXPECT_EQ(std::u16string(text.text16()), u"3:04:05\u202FPM EDT");
    ASSERT_TRUE(CmTime(CmDate(1, 1, 2000), 15, 4, 5).getLocaleText(text, CmTime::kFullStyle));
    EXPECT_EQ(std::u16string(text.text16()), u"3:04:05\u202FPM Eastern Standard Time");

    CmTime read(CmDate(1, 1, 2000), 0, 0, 0);
    const std::uint32_t before = read.getSeconds();
    // An impossible hour and words after a valid time both count as failures, and neither may
    // touch the stored seconds.
    EXPECT_FALSE(read.setFromLocaleText(u"25:00:00 PM"));
    EXPECT_FALSE(read.setFromLocaleText(u"3:04:05 PM tomorrow"));
    EXPECT_EQ(read.getSeconds(), before);
    EXPECT_TRUE(read.setFromLocaleText(u"3:04:05 PM"));
    // A successful read replaces the date too: what remains is a bare time of day. An ordinary
    // space before PM is accepted here, U+202F in the next text.
    EXPECT_EQ(read.getSeconds(), 15u * 3600 + 4 * 60 + 5);
    EXPECT_TRUE(read.setFromLocaleText(u"1:05\u202FPM"));
    EXPECT_EQ(read.getSeconds(), 13u * 3600 + 5 * 60);
}

TEST(CmTime, DurationTextCountsTheSecondsInWords)
{
    // The old content shows that the text is replaced and not appended to.
    String text(u"old");
    const CmTime time(CmDate(2, 1, 1901), 1, 1, 1); // 90061 seconds after the epoch, no summer time
    ASSERT_EQ(time.getSeconds(), 90061u);
    time.getDurationText(text, false);
    EXPECT_EQ(std::u16string(text.text16()), u"1 day 1 hour 1 minute 1 second");
    // 90061 is 86400 + 3600 + 60 + 1, one of each unit. The short form stops after the hour here,
    // but it still names seconds when there is nothing larger, as below.
    time.getDurationText(text, true);
    EXPECT_EQ(std::u16string(text.text16()), u"1 day 1 hour");
    CmTime(0, 0, 45).getDurationText(text, true);
    EXPECT_EQ(std::u16string(text.text16()), u"45 seconds");
}
