/*
 * Compares the text that formatDuration builds from a count of seconds, with and without rounding,
 * against tables of expected strings. The tables concentrate on the values where the choice of
 * units changes. The last test replaces the unit words through a lookup function and runs in a
 * child process.
 */
#include "core/text/FormatDuration.h"

#include "core/text/String.h"
#include "core/text/TranslatedString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace {

// The string starts with other content, so a result that appended instead of replacing would fail.
// The address check shows that the returned reference is the string passed in.
std::u16string durationText(std::uint32_t seconds, bool round)
{
    String text(u"old content");
    const String& result = formatDuration(text, seconds, round);
    EXPECT_EQ(&result, &text);
    return text.text16();
}

struct Case {
    std::uint32_t seconds;
    const char16_t* expected;
};

// Words without a translation come back as the same pointer. Singular and plural are separate
// words: "day" and "hours" are translated here, "days" and "hour" are not.
const char16_t* germanUnits(const char16_t* source)
{
    const std::u16string_view word(source);
    if (word == u"day")
        return u"Tag";
    if (word == u"hours")
        return u"Stunden";
    return word == u"second" ? u"Sekunde" : source;
}

} // namespace

TEST(FormatDuration, Rounded)
{
    // Hours run on until 25 are full: 89999 is 24 h 59 min 59 s and still has no day, while 90000
    // becomes 1 day 1 hour. Rounding drops the smaller units rather than rounding up, so 86399
    // stays at 23 hours 59 minutes.
    const Case cases[] = {
        { 0, u"0 seconds" },
        { 1, u"1 second" },
        { 45, u"45 seconds" },
        { 60, u"60 seconds" },
        { 61, u"1 minute 1 second" },
        { 120, u"2 minutes" },
        { 3601, u"1 hour" },
        { 3660, u"1 hour 1 minute" },
        { 7322, u"2 hours 2 minutes" },
        { 86399, u"23 hours 59 minutes" },
        { 86400, u"24 hours" },
        { 89999, u"24 hours 59 minutes" },
        { 90000, u"1 day 1 hour" },
        { 90061, u"1 day 1 hour" },
        { 172800, u"2 days" },
        { 172861, u"2 days" },
        { std::numeric_limits<std::uint32_t>::max(), u"49710 days 6 hours" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(durationText(c.seconds, true), c.expected) << c.seconds;
}

TEST(FormatDuration, Unrounded)
{
    // Units that are zero are left out, as in 172860 = 2 * 86400 + 60.
    const Case cases[] = {
        { 59, u"59 seconds" },
        { 3601, u"1 hour 1 second" },
        { 86401, u"24 hours 1 second" },
        { 90061, u"1 day 1 hour 1 minute 1 second" },
        { 176523, u"2 days 1 hour 2 minutes 3 seconds" },
        { 172860, u"2 days 1 minute" },
        { std::numeric_limits<std::uint32_t>::max(), u"49710 days 6 hours 28 minutes 15 seconds" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(durationText(c.seconds, false), c.expected) << c.seconds;
}

TEST(FormatDuration, UnitWordsAreTranslated)
{
    // In a child process: a translation, once looked up, is kept for the life of the process.
    EXPECT_EXIT(
        {
            TranslatedString::installLookup(germanUnits);
            const bool translated
                = durationText(1, false) == u"1 Sekunde" && durationText(93600, true) == u"1 Tag 2 Stunden";
            std::exit(translated ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
