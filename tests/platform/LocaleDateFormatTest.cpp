/*
 * Formats and parses dates and times in the styles of a locale, both chosen through environment
 * variables. The fixture sets New York and US English for each test, and single tests lay further
 * scopes over these for other locales and zones. Fixed texts pin the written forms, a round trip
 * over locales, times and styles ties the parser to the formatter, and lists of refused and
 * accepted texts mark how strict the parser is.
 */
#include "platform/LocaleDateFormat.h"

#include "tests/support/CivilTimePrinting.h"
#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

using Platform::CivilTime;
using Platform::DateTimeStyle;
using TestSupport::EnvironmentScope;

namespace {

// None is among them, so the round trip also covers texts that have a date and no time.
constexpr DateTimeStyle kStyles[]
    = { DateTimeStyle::None, DateTimeStyle::Short, DateTimeStyle::Medium, DateTimeStyle::Long, DateTimeStyle::Full };

// US English in New York, whatever the machine is set to.
class LocaleDateFormat : public testing::Test {
protected:
    // The framework builds a new fixture object for each test, so both variables are set before
    // the body runs.
    EnvironmentScope m_zone { "TZ", "America/New_York" };
    EnvironmentScope m_locale { "LC_ALL", "en_US.UTF-8" };
};

// A failed call becomes a text that no expectation holds, so it shows up as a plain mismatch
// instead of an exception from an empty optional.
std::u16string formatted(const CivilTime& time, DateTimeStyle dateStyle, DateTimeStyle timeStyle)
{
    return Platform::formatLocaleDateTime(time, dateStyle, timeStyle).value_or(u"(failed)");
}

} // namespace

// With None for both styles the result is an empty text, not a failure, which the helper would
// have turned into "(failed)".
TEST_F(LocaleDateFormat, WritesTheLocalesFormsOfDates)
{
    const CivilTime independenceDay { 2021, 7, 4 };
    EXPECT_EQ(formatted(independenceDay, DateTimeStyle::Short, DateTimeStyle::None), u"7/4/21");
    EXPECT_EQ(formatted(independenceDay, DateTimeStyle::Medium, DateTimeStyle::None), u"Jul 4, 2021");
    EXPECT_EQ(formatted(independenceDay, DateTimeStyle::Long, DateTimeStyle::None), u"July 4, 2021");
    EXPECT_EQ(formatted(independenceDay, DateTimeStyle::Full, DateTimeStyle::None), u"Sunday, July 4, 2021");
    EXPECT_EQ(formatted(independenceDay, DateTimeStyle::None, DateTimeStyle::None), u"");
}

TEST_F(LocaleDateFormat, FollowsTheLocaleAndZoneTheEnvironmentNames)
{
    const CivilTime summerAfternoon { 2021, 7, 4, 15, 4, 5 };
    const CivilTime winterAfternoon { 2021, 1, 4, 15, 4, 5 };
    // Looks only for the zone's abbreviation, so the kind of space before PM does not matter here.
    EXPECT_NE(formatted(summerAfternoon, DateTimeStyle::None, DateTimeStyle::Long).find(u"EDT"), std::u16string::npos);
    EXPECT_NE(formatted(winterAfternoon, DateTimeStyle::None, DateTimeStyle::Long).find(u"EST"), std::u16string::npos);
    {
        // Lies over the fixture's value within this block only; the next block starts again from
        // US English.
        const EnvironmentScope german("LC_ALL", "de_DE.UTF-8");
        EXPECT_EQ(formatted(summerAfternoon, DateTimeStyle::Medium, DateTimeStyle::Medium), u"04.07.2021, 15:04:05");
    }
    {
        const EnvironmentScope tokyo("TZ", "Asia/Tokyo");
        // LC_ALL outranks LC_TIME, so the fixture's value has to be out of the way before LC_TIME
        // can choose German.
        const EnvironmentScope unset("LC_ALL", "");
        const EnvironmentScope german("LC_TIME", "de_DE.UTF-8");
        // The civil time counts as local already: another zone changes the label at the end, not
        // the 15:04:05.
        EXPECT_EQ(formatted(summerAfternoon, DateTimeStyle::None, DateTimeStyle::Long), u"15:04:05 GMT+9");
    }
    // The C locale names no language or country; the US form is expected for it.
    const EnvironmentScope posix("LC_ALL", "C");
    EXPECT_EQ(formatted(summerAfternoon, DateTimeStyle::Short, DateTimeStyle::None), u"7/4/21");
}

TEST_F(LocaleDateFormat, ReadsBackWhatItWritesInEveryStyle)
{
    const CivilTime times[]
        = { { 2021, 7, 4, 15, 4, 5 }, { 1901, 1, 1, 0, 0, 0 }, { 2037, 2, 6, 6, 28, 15 }, { 1600, 3, 1, 23, 59, 59 } };
    for (const char* locale : { "en_US.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8" }) {
        const EnvironmentScope environment("LC_ALL", locale);
        for (const CivilTime& time : times)
            for (DateTimeStyle dateStyle : kStyles) {
                // Short dates have two-digit years, which read back within a century of today.
                if (dateStyle == DateTimeStyle::None || (dateStyle == DateTimeStyle::Short && time.year < 2000))
                    continue;
                // Seconds or the whole time may be missing from the text, so the expected value
                // drops them too: 15:04:05 comes back as 15:04:00 from Short and as 00:00:00 from
                // None.
                for (DateTimeStyle timeStyle : kStyles) {
                    CivilTime expected = time;
                    if (timeStyle == DateTimeStyle::None)
                        expected.hour = expected.minute = expected.second = 0;
                    if (timeStyle == DateTimeStyle::Short)
                        expected.second = 0;
                    const std::u16string text = formatted(time, dateStyle, timeStyle);
                    // The text does not say how it was written, so the parser must be given the
                    // same two styles as the formatter.
                    EXPECT_EQ(Platform::parseLocaleDateTime(text, dateStyle, timeStyle), expected)
                        << locale << " " << time << " styles " << int(dateStyle) << int(timeStyle);
                }
            }
    }
}

TEST_F(LocaleDateFormat, ShowsDatesBeforeTheCalendarReformInTheGregorianCalendar)
{
    // The reform went from 4 to 15 October 1582, so the 10th does not exist in a calendar that
    // switches from Julian to Gregorian there. It can be written and read back only if Gregorian
    // rules also run before that date.
    EXPECT_EQ(formatted({ 1582, 10, 10 }, DateTimeStyle::Long, DateTimeStyle::None), u"October 10, 1582");
    EXPECT_EQ(Platform::parseLocaleDateTime(u"October 10, 1582", DateTimeStyle::Long, DateTimeStyle::None),
        (CivilTime { 1582, 10, 10 }));
}

TEST_F(LocaleDateFormat, ReadsStrictly)
{
    // Each row breaks one thing, among them a month of 13, 30 February, text or a single blank
    // after a good date, a date in another style, hour 13 together with PM, minute 61, and a time
    // where neither style allows any.
    const struct {
        const char16_t* text;
        DateTimeStyle dateStyle;
        DateTimeStyle timeStyle;
    } refused[] = {
        { u"13/45/00", DateTimeStyle::Short, DateTimeStyle::None },
        { u"2/30/21", DateTimeStyle::Short, DateTimeStyle::None },
        { u"7/4/21 and more", DateTimeStyle::Short, DateTimeStyle::None },
        { u"7/4/21 ", DateTimeStyle::Short, DateTimeStyle::None },
        { u"", DateTimeStyle::Short, DateTimeStyle::None },
        { u"Jul 4, 2021", DateTimeStyle::Short, DateTimeStyle::None },
        { u"13:04:05 PM", DateTimeStyle::None, DateTimeStyle::Medium },
        { u"3:61:05 PM", DateTimeStyle::None, DateTimeStyle::Medium },
        { u"3:04:05 PM", DateTimeStyle::None, DateTimeStyle::None },
    };
    // Text of char16_t cannot be streamed into a message as it is, so the framework's printer
    // turns it into something readable.
    for (const auto& test : refused)
        EXPECT_EQ(Platform::parseLocaleDateTime(test.text, test.dateStyle, test.timeStyle), std::nullopt)
            << testing::PrintToString(std::u16string(test.text));
}

TEST_F(LocaleDateFormat, ReadsTimesWithoutDateOnTheFirstOf1970AndPlainSpacesForTheLocales)
{
    // 3 PM is hour 15. New York keeps standard time on 1 January, so the EST in the last text
    // agrees with the date filled in and leaves the hour alone.
    const CivilTime afternoon { 1970, 1, 1, 15, 4, 5 };
    EXPECT_EQ(Platform::parseLocaleDateTime(u"3:04:05 PM", DateTimeStyle::None, DateTimeStyle::Medium), afternoon);
    EXPECT_EQ(Platform::parseLocaleDateTime(u"3:04:05\u202FPM", DateTimeStyle::None, DateTimeStyle::Medium), afternoon);
    EXPECT_EQ(Platform::parseLocaleDateTime(u"3:04:05 PM EST", DateTimeStyle::None, DateTimeStyle::Long), afternoon);
}
