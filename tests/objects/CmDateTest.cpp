/*
 * Tests a date that is stored as a Julian day number: conversion to and from day, month and year,
 * names, weekday and day-of-year arithmetic, setters, persistence, the two date interfaces and
 * locale texts. Conversions are checked day by day against std::chrono and otherwise against fixed
 * examples. Parts that form no date give day number 0, and a date without a value reports 0 for
 * year, month and day. Tests that depend on local time or language set TZ or LC_ALL through an
 * EnvironmentScope for as long as they need it.
 */
#include "objects/CmDate.h"

#include "core/base/ClassFactory.h"
#include "core/text/String.h"
#include "tests/core/ReferenceCount.h"
#include "tests/objects/FakeAttributeSet.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

using TestSupport::EnvironmentScope;

namespace {

// Julian day number of 1970-01-01.
constexpr std::int64_t kUnixEpochDayNumber = 2440588;

// Lets a test compare all three parts at once and see them printed when they differ.
struct Ymd {
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;
    friend bool operator==(const Ymd&, const Ymd&) = default;
};

Ymd partsOf(const CmDate& date)
{
    return { date.getYear(), date.getMonth(), date.getDay() };
}

// Placed in the namespace of Ymd so that gtest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Ymd& date)
{
    return out << date.year << "-" << date.month << "-" << date.day;
}

} // namespace

TEST(CmDate, DayNumbersAgreeWithAnIndependentCalendarFrom1600To2400)
{
    using namespace std::chrono;
    // The range holds the leap centuries 1600, 2000 and 2400 as well as 1700, 1800 and 1900, which
    // are not leap years.
    const sys_days first = year(1600) / January / 1;
    const sys_days last = year(2400) / December / 31;
    for (sys_days day = first; day <= last; day += days(1)) {
        const year_month_day parts(day);
        // sys_days counts from 1970-01-01 as day 0. For 2000-01-01 that is 10957, and 10957 +
        // 2440588 = 2451545.
        const auto expected = std::uint32_t(day.time_since_epoch().count() + kUnixEpochDayNumber);
        const Ymd fields { int(parts.year()), int(unsigned(parts.month())), int(unsigned(parts.day())) };
        ASSERT_EQ(CmDate::julianDayNumber(fields.day, fields.month, fields.year), expected) << fields;
        const CmDate date(expected);
        ASSERT_EQ(partsOf(date), fields) << expected;
        // Weekdays run from 1 for Monday to 7 for Sunday, as in the ISO encoding.
        ASSERT_EQ(date.getWeekday(), int(weekday(day).iso_encoding())) << fields;
        ASSERT_EQ(date.getDayOfYear(), (day - sys_days(parts.year() / January / 1)).count() + 1) << fields;
    }
}

TEST(CmDate, ValidatesDaysMonthsAndYears)
{
    // A number of 0 marks a refused date. 1900 is no leap year but 2000 is, and a year of 96 is
    // taken as 1996. The extreme years must be refused without overflowing the arithmetic.
    const struct {
        std::int32_t day, month, year;
        std::uint32_t number;
    } cases[] = {
        { 1, 1, 2000, 2451545 },
        { 1, 1, 1901, 2415386 },
        { 29, 2, 1900, 0 },
        { 29, 2, 2000, 2451604 },
        { 29, 2, 96, CmDate::julianDayNumber(29, 2, 1996) },
        { 1, 0, 2000, 0 },
        { 1, 13, 2000, 0 },
        { 0, 5, 2000, 0 },
        { -1, 5, 2000, 0 },
        { 31, 4, 2000, 0 },
        { 1, 1, std::numeric_limits<std::int32_t>::max(), 0 },
        { 1, 1, std::numeric_limits<std::int32_t>::min(), 0 },
    };
    for (const auto& test : cases)
        EXPECT_EQ(CmDate::julianDayNumber(test.day, test.month, test.year), test.number)
            << test.year << "-" << test.month << "-" << test.day;
    EXPECT_EQ(partsOf(CmDate(29, 2, 96)), (Ymd { 1996, 2, 29 }));
    EXPECT_EQ(CmDate(1, 1, 2000).getWeekday(), 6);
    EXPECT_EQ(CmDate::daysInMonth(2, 1900), 28);
    EXPECT_EQ(CmDate::daysInMonth(2, 2000), 29);
    EXPECT_EQ(CmDate::daysInMonth(0, 2000), 0);
}

TEST(CmDate, NamesMatchWholeInAnyCase)
{
    EXPECT_EQ(partsOf(CmDate(4, u"july", 2021)), (Ymd { 2021, 7, 4 }));
    // Two-digit years count from 1900 here, so 21 is 1921; the locale parser tested at the end
    // reads 21 as 2021.
    EXPECT_EQ(partsOf(CmDate(4, u"JuLy", 21)), (Ymd { 1921, 7, 4 }));
    EXPECT_FALSE(CmDate(4, u"Jul", 2021).isValid());
    EXPECT_FALSE(CmDate(4, u"Julyy", 2021).isValid());
    EXPECT_FALSE(CmDate(4, static_cast<const char16_t*>(nullptr), 2021).isValid());
    EXPECT_EQ(std::u16string(CmDate::monthName(5)), u"May");
    EXPECT_EQ(std::u16string(CmDate::weekdayName(7)), u"Sunday");
    EXPECT_EQ(CmDate::monthName(13), nullptr);
    EXPECT_EQ(CmDate::weekdayName(0), nullptr);
    EXPECT_EQ(std::u16string(CmDate(1, 1, 2000).getWeekdayName()), u"Saturday");
    EXPECT_EQ(std::u16string(CmDate(1, 1, 2000).getMonthName()), u"January");
}

TEST(CmDate, WeekdayDatesLieStrictlyBeforeTheReference)
{
    // The result lies 1 to 7 days before the reference. From Monday 3 January, Sunday is 1 day
    // back, Wednesday 5 days, and Monday itself a full 7.
    const CmDate monday(3, 1, 2000);
    ASSERT_EQ(monday.getWeekday(), 1);
    EXPECT_EQ(partsOf(CmDate(1, monday)), (Ymd { 1999, 12, 27 })) << "a week before";
    EXPECT_EQ(partsOf(CmDate(7, monday)), (Ymd { 2000, 1, 2 }));
    EXPECT_EQ(partsOf(CmDate(u"wednesday", monday)), (Ymd { 1999, 12, 29 }));
    EXPECT_FALSE(CmDate(8, monday).isValid());
    EXPECT_FALSE(CmDate(u"Wed", monday).isValid());
    EXPECT_FALSE(CmDate(1, CmDate()).isValid());
    // Day number 3 is a Thursday, so the Sunday before it would be 3 - 4 = -1.
    EXPECT_FALSE(CmDate(7, CmDate(3)).isValid()) << "no day number below 1";
}

TEST(CmDate, DayOfYearCountsFromTheYearsStart)
{
    // With year 0 the day is a zero-based offset from 1 January 1901, so 365 reaches 1 January
    // 1902. With another year it counts from 1: day 60 of 1901 is 1 March, as 31 + 28 = 59 days
    // precede it. Days past the year's end run into the next one.
    EXPECT_EQ(partsOf(CmDate(CmDate::DayOfYear { 0, 0 })), (Ymd { 1901, 1, 1 }));
    EXPECT_EQ(partsOf(CmDate(CmDate::DayOfYear { 365, 0 })), (Ymd { 1902, 1, 1 }));
    EXPECT_EQ(partsOf(CmDate(CmDate::DayOfYear { 1, 100 })), (Ymd { 2000, 1, 1 }));
    EXPECT_EQ(partsOf(CmDate(CmDate::DayOfYear { 60, 1 })), (Ymd { 1901, 3, 1 }));
    EXPECT_EQ(partsOf(CmDate(CmDate::DayOfYear { 60, 2024 })), (Ymd { 2024, 2, 29 }));
    EXPECT_EQ(partsOf(CmDate(CmDate::DayOfYear { 367, 2024 })), (Ymd { 2025, 1, 1 }));
    EXPECT_EQ(CmDate(29, 2, 2024).getDayOfYear(), 60);
    EXPECT_EQ(CmDate(31, 12, 2024).getDayOfYear(), 366);
    // January and February have 31 + 29 = 60 days in 2024, so March starts on day 61, and on 60 in
    // 2023. December starts at 366 - 31 + 1 = 336.
    EXPECT_EQ(CmDate(15, 3, 2024).getFirstDayOfMonth(), 61);
    EXPECT_EQ(CmDate(15, 3, 2023).getFirstDayOfMonth(), 60);
    EXPECT_EQ(CmDate(15, 3, 2024).getFirstDayOfMonth(12), 336);
    EXPECT_EQ(CmDate(15, 3, 2024).getFirstDayOfMonth(13), 0);
}

TEST(CmDate, SettersThatWouldMakeNoDateChangeNothing)
{
    // February has no 31st, so the month is refused rather than the day shortened. Each setter
    // checks the new part together with the two it keeps.
    CmDate date(31, 1, 2000);
    EXPECT_FALSE(date.setMonth(2));
    EXPECT_EQ(partsOf(date), (Ymd { 2000, 1, 31 }));
    EXPECT_TRUE(date.setMonth(3));
    EXPECT_EQ(partsOf(date), (Ymd { 2000, 3, 31 }));
    EXPECT_FALSE(date.setMonth(13));
    EXPECT_FALSE(date.setDay(32));
    EXPECT_FALSE(date.setDay(0));
    EXPECT_TRUE(date.setDay(1));
    EXPECT_EQ(partsOf(date), (Ymd { 2000, 3, 1 }));

    CmDate leapDay(29, 2, 2000);
    EXPECT_FALSE(leapDay.setYear(2001));
    EXPECT_EQ(partsOf(leapDay), (Ymd { 2000, 2, 29 }));
    EXPECT_TRUE(leapDay.setYear(96));
    EXPECT_EQ(partsOf(leapDay), (Ymd { 1996, 2, 29 }));

    // A date without a value has no other parts to combine with, so even sensible single parts are
    // refused.
    CmDate none;
    EXPECT_FALSE(none.setDay(1));
    EXPECT_FALSE(none.setMonth(1));
    EXPECT_FALSE(none.setYear(2000));
    EXPECT_EQ(partsOf(none), (Ymd { 0, 0, 0 }));
    EXPECT_EQ(none.getWeekday(), 0);
    EXPECT_EQ(none.getWeekdayName(), nullptr);
}

TEST(CmDate, SetTodayTakesTheLocalDate)
{
    using namespace std::chrono;
    // The sign in Etc/GMT names is inverted, so this zone is 14 hours ahead of UTC. From 10:00 UTC
    // on, its date is already the next day, which tells local from UTC dates.
    for (const auto& [zone, offset] : { std::pair { "UTC", hours(0) }, std::pair { "Etc/GMT-14", hours(14) } }) {
        const EnvironmentScope environment("TZ", zone);
        // Midnight may pass during setToday, so the day before the call and the day after it are
        // both accepted.
        const auto before = floor<days>(system_clock::now() + offset);
        CmDate today;
        today.setToday();
        const auto after = floor<days>(system_clock::now() + offset);
        const auto shown = std::int64_t(today.getJulianDayNumber()) - kUnixEpochDayNumber;
        EXPECT_TRUE(shown == before.time_since_epoch().count() || shown == after.time_since_epoch().count()) << zone;
    }
}

TEST(CmDate, ComparesAndHashesByDayNumber)
{
    const CmDate date(1, 1, 2000);
    EXPECT_TRUE(date.isEqual(IPtr<CmDate>(makeObject<CmDate>(1, 1, 2000))));
    // The result is seen from the date itself: -1 when it is the earlier one, 1 when it is the
    // later.
    EXPECT_EQ(date.compare(IPtr<CmDate>(makeObject<CmDate>(2, 1, 2000))), -1);
    EXPECT_EQ(date.compare(IPtr<CmDate>(makeObject<CmDate>(31, 12, 1999))), 1);
    EXPECT_EQ(date.hash(1000), 2451545u % 1000);
    const IPtr<CmObject> other = makeObject<CmObject>();
    EXPECT_FALSE(date.isEqual(other));
    EXPECT_EQ(static_cast<CmDate*>(date.clone().get())->getJulianDayNumber(), 2451545u);
}

TEST(CmDate, PersistsItsDayNumber)
{
    TestSupport::MemoryArchive archive;
    ASSERT_TRUE(CmDate(1, 1, 2000).writeTo(archive));
    // 2451545 is 0x00256859, stored in four bytes with the low byte first.
    EXPECT_EQ(archive.bytes(), std::vector<std::uint8_t>({ 0x59, 0x68, 0x25, 0x00 }));
    archive.rewind();
    CmDate read;
    ASSERT_TRUE(read.readFrom(archive));
    EXPECT_EQ(read.getJulianDayNumber(), 2451545u);
    // The read above used up the four bytes, so this one fails and must leave the 5 in place.
    CmDate kept(5);
    EXPECT_FALSE(kept.readFrom(archive)) << "at the end";
    EXPECT_EQ(kept.getJulianDayNumber(), 5u);

    TestSupport::FakeAttributeSet attributes;
    ASSERT_TRUE(CmDate(1, 1, 2000).storeAttributes(attributes));
    CmDate restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_EQ(restored.getJulianDayNumber(), 2451545u);
    // A negative value is no day number; restoring fails and keeps the earlier date.
    ASSERT_TRUE(attributes.setInt("Julian", -1, 0));
    EXPECT_FALSE(restored.restoreAttributes(attributes));
    EXPECT_EQ(restored.getJulianDayNumber(), 2451545u);
}

TEST(CmDate, ServesBothDateInterfacesThroughOneView)
{
    const IPtr<CmDate> date = makeObject<CmDate>(31, 1, 2000);
    FObject* object = date.get();
    const IPtr<IDate> reader = queryAs<IDate>(object);
    const IPtr<IDateModifier> modifier = queryAs<IDateModifier>(object);
    ASSERT_TRUE(reader && modifier);
    EXPECT_EQ(static_cast<IDate*>(modifier.get()), reader.get());
    // The pointer itself and the two interface pointers; a reference taken on the view counts on
    // the date.
    EXPECT_EQ(TestSupport::countOf(date), 3u);
    EXPECT_EQ(castObject<CmDate>(modifier.get()), date.get());

    std::int32_t day = 0, year = 0;
    std::uint32_t month = 0;
    EXPECT_EQ(reader->getDay(day), kResultOk);
    EXPECT_EQ(reader->getMonth(month), kResultOk);
    EXPECT_EQ(reader->getYear(year), kResultOk);
    // The interface gives the month as unsigned, unlike the day and year, hence the cast.
    EXPECT_EQ((Ymd { year, std::int32_t(month), day }), (Ymd { 2000, 1, 31 }));
    // The date is 31 January, so February is refused and March accepted. 99 then becomes 1999, and
    // the refused day 32 leaves the 31.
    EXPECT_EQ(modifier->setMonth(2), kResultFalse);
    EXPECT_EQ(modifier->setMonth(3), kResultOk);
    EXPECT_EQ(modifier->setYear(99), kResultOk);
    EXPECT_EQ(modifier->setDay(32), kResultFalse);
    EXPECT_EQ(partsOf(*date), (Ymd { 1999, 3, 31 }));
}

TEST(CmDate, RegistryCreatesDatesByNameAndByEitherInterfaceId)
{
    ClassFactory* registry = ClassFactory::instance(true);
    const IPtr<FUnknown> byName = registry->createByName("CmDate");
    ASSERT_NE(castObject<CmDate>(byName.get()), nullptr);
    EXPECT_FALSE(castObject<CmDate>(byName.get())->isValid());
    // Both interface ids lead to a CmDate, which starts without a valid date until setToday gives
    // it one.
    for (const FUID& id : { IDate::iid, IDateModifier::iid }) {
        const IPtr<FUnknown> byId = registry->createByClassId(id);
        const IPtr<IDateModifier> modifier = queryAs<IDateModifier>(byId.get());
        ASSERT_TRUE(modifier);
        EXPECT_EQ(modifier->setToday(), kResultOk);
        EXPECT_TRUE(castObject<CmDate>(byId.get())->isValid());
    }
}

TEST(CmDate, LocaleTextsFollowTheEnvironment)
{
    // Midnight UTC on 4 July is still the evening of 3 July in this zone, so a text built from UTC
    // time would show the wrong day.
    const EnvironmentScope zone("TZ", "America/New_York");
    const EnvironmentScope locale("LC_ALL", "en_US.UTF-8");
    const CmDate date(4, 7, 2021);
    String text;
    ASSERT_TRUE(date.getLocaleText(text, CmDate::kShortStyle));
    EXPECT_EQ(std::u16string(text.text16()), u"7/4/21");
    ASSERT_TRUE(date.getLocaleText(text, CmDate::kMediumStyle));
    EXPECT_EQ(std::u16string(text.text16()), u"Jul 4, 2021");
    ASSERT_TRUE(date.getLocaleText(text, CmDate::kLongStyle));
    EXPECT_EQ(std::u16string(text.text16()), u"July 4, 2021");
    // A style value that is not known gives the short form.
    ASSERT_TRUE(date.getLocaleText(text, 9));
    EXPECT_EQ(std::u16string(text.text16()), u"7/4/21");

    // queryAs needs a non-const object; getText, the one call made through it, is a reader.
    FObject* object = const_cast<CmDate*>(&date);
    char16_t buffer[IDate::kTextCapacity];
    EXPECT_EQ(queryAs<IDate>(object)->getText(CmDate::kLongStyle, buffer), kResultOk);
    EXPECT_EQ(std::u16string(buffer), u"July 4, 2021");
    {
        // Limited to this block, because the parsing below expects the English order with the
        // month first.
        const EnvironmentScope german("LC_ALL", "de_DE.UTF-8");
        ASSERT_TRUE(date.getLocaleText(text, CmDate::kMediumStyle));
        EXPECT_EQ(std::u16string(text.text16()), u"04.07.2021");
    }

    CmDate read(1, 1, 2000);
    // Month 13 and day 45 do not exist, so the text is refused and the date stays as it was.
    EXPECT_FALSE(read.setFromLocaleText(u"13/45/00"));
    EXPECT_FALSE(read.setFromLocaleText(u"July 4, 2021")) << "only the short form";
    EXPECT_EQ(partsOf(read), (Ymd { 2000, 1, 1 }));
    EXPECT_TRUE(read.setFromLocaleText(u"7/4/21"));
    EXPECT_EQ(partsOf(read), (Ymd { 2021, 7, 4 }));
}
