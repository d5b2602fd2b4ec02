/*
 * Checks how a number is written as text according to its type, from plain numbers to sizes,
 * durations and points in time. Most cases go through formatted, which starts from a known text so
 * that an untouched result can be told from an empty one. The remaining tests vary the
 * surroundings: process locale, translation, time zone. Those settings are process-wide, so they
 * are held by scope objects or confined to a child process.
 */
#include "services/values/FormatValue.h"

#include "core/text/String.h"
#include "core/text/TranslatedString.h"
#include "objects/CmDate.h"
#include "objects/CmTime.h"

#include "tests/support/CommaLocale.h"
#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace {

std::u16string formatted(std::int64_t number, std::int32_t type)
{
    String text(u"as it was");
    formatValue(text, number, type);
    return text.text16();
}

// Translates just the words the test looks at and hands back its argument for the rest, so other
// texts stay in the source language.
const char16_t* germanWords(const char16_t* source)
{
    const std::u16string_view word(source);
    if (word == u"Channels")
        return u"Kan\u00E4le";
    if (word == u"Stereo")
        return u"Zweikanal";
    return word == u"hours" ? u"Stunden" : source;
}

TEST(FormatValue, EachTypeWritesItsMeasure)
{
    // Sizes step by 1024 and stop at TB, so 2^50 shows as 1024.00 TB; bit rates divide by 1000 and
    // drop the rest, so 127999 gives 127. A duration of 90061 seconds shows a day and an hour and
    // leaves out the last 61 seconds. 2^40 seconds reads as 49710 days 6 hours, the text for
    // 4294967295 seconds, and a negative duration reads as zero. In hexadecimal -1 takes eight
    // digits, while the int64 minimum takes sixteen. Types 9 and -2 leave the text alone.
    const struct {
        std::int64_t number;
        std::int32_t type;
        const char16_t* expected;
    } cases[] = {
        { 1234567890123, kPlainNumber, u"1234567890123" },
        { -5, kPlainNumber, u"-5" },
        { 44100, kSampleRate, u"44.100 kHz" },
        { 96000, kSampleRate, u"96.000 kHz" },
        { 1, kChannelCount, u"Mono" },
        { 2, kChannelCount, u"Stereo" },
        { 6, kChannelCount, u"6 Channels" },
        { 0, kChannelCount, u"0 Channels" },
        { 24, kBitDepth, u"24 bit" },
        { 32, kBitDepth, u"32 bit float" },
        { 128000, kBitRate, u"128 kBit/s" },
        { 127999, kBitRate, u"127 kBit/s" },
        { 999, kBitRate, u"0 kBit/s" },
        { 1000, kByteSize, u"1000 Bytes" },
        { 1536, kByteSize, u"1.50 KB" },
        { 1048577, kByteSize, u"1.00 MB" },
        { std::int64_t(1) << 50, kByteSize, u"1024.00 TB" },
        { 3601, kDuration, u"1 hour" },
        { 90061, kDuration, u"1 day 1 hour" },
        { -10, kDuration, u"0 seconds" },
        { std::int64_t(1) << 40, kDuration, u"49710 days 6 hours" },
        { 255, kHexadecimal, u"FF" },
        { -1, kHexadecimal, u"FFFFFFFF" },
        { std::int64_t(0xFFFFFFFF), kHexadecimal, u"FFFFFFFF" },
        { std::int64_t(1) << 40, kHexadecimal, u"10000000000" },
        { std::numeric_limits<std::int64_t>::min(), kHexadecimal, u"8000000000000000" },
        { 5, 9, u"as it was" },
        { 5, -2, u"as it was" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatted(c.number, c.type), c.expected) << c.number << " as type " << c.type;
}

TEST(FormatValue, NumbersIgnoreTheProcessLocale)
{
    TestSupport::CommaLocale comma;
    // Without the comma locale active the checks below would pass without proving anything, so its
    // absence fails the test.
    ASSERT_TRUE(comma.isActive()) << "the de_DE.UTF-8 locale is missing: run scripts/setup.sh";
    EXPECT_EQ(formatted(44100, kSampleRate), u"44.100 kHz");
    EXPECT_EQ(formatted(1536, kByteSize), u"1.50 KB");
}

TEST(FormatValue, UnitWordsAreTranslated)
{
    // In a child process: a translation, once looked up, is kept for the life of the process.
    EXPECT_EXIT(
        {
            TranslatedString::installLookup(germanWords);
            const bool translated = formatted(6, kChannelCount) == u"6 Kan\u00E4le"
                && formatted(2, kChannelCount) == u"Zweikanal" && formatted(7200, kDuration) == u"2 Stunden";
            std::exit(translated ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(FormatValue, APointInTimeIsTheShortDateAndTheMediumTime)
{
    // The expected text depends on both the zone and the locale, so both are fixed before the
    // moment is made and formatted.
    const TestSupport::EnvironmentScope zone("TZ", "America/New_York");
    const TestSupport::EnvironmentScope locale("LC_ALL", "en_US.UTF-8");
    const CmTime moment(CmDate(4, 7, 2021), 15, 4, 5);
    String text;
    formatDateTime(text, moment);
    // U+202F is a narrow no-break space, which stands before PM here in place of an ordinary
    // space.
    EXPECT_EQ(std::u16string(text.text16()), u"7/4/21 3:04:05\u202FPM");
    EXPECT_EQ(formatted(moment.getSeconds(), kDateTime), u"7/4/21 3:04:05\u202FPM");
}

TEST(FormatValue, QuadsAreBracketed)
{
    String text;
    // The int32 minimum has no positive counterpart in 32 bits, so writing it by negating first
    // would overflow.
    formatQuad(text, 1, -2, 3, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(std::u16string(text.text16()), u"(1|-2|3|-2147483648)");
}

} // namespace
