/*
 * Checks the way back from text to number for the types that formatValue writes. Sizes accept a
 * fraction and a unit, date-times accept the short date with or without a time, and the other
 * readable types take the first integer found in the text. The helper parsed turns a refused text
 * into nullopt and checks on the way that the caller's number was left alone.
 */
#include "services/values/ParseFormatted.h"
#include "services/values/FormatValue.h"

#include "core/text/String.h"
#include "objects/CmDate.h"
#include "objects/CmTime.h"

#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// No expected result uses this value, so a write during a failed read shows up.
constexpr std::int64_t kUntouched = -12345;

std::optional<std::int64_t> parsed(const char16_t* text, std::int32_t type)
{
    std::int64_t number = kUntouched;
    if (!parseFormatted(text, number, type)) {
        EXPECT_EQ(number, kUntouched) << "a failed read leaves the number";
        return std::nullopt;
    }
    return number;
}

TEST(ParseFormatted, SizesTakeTheirUnit)
{
    // 1.5k is 1.5 * 1024 = 1536, and a comma serves as the decimal sign too. Fractions of a byte
    // round, so 0.4 gives 0 and 0.5 gives 1. Sizes beyond int64 stop at its limits, but a unit
    // without a number is refused.
    const struct {
        const char16_t* text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        { u"1.5k", 1536 },
        { u"2 MB", 2097152 },
        { u"10", 10 },
        { u"1 GB", 1073741824 },
        { u"1,5 KB", 1536 },
        { u"0.4", 0 },
        { u"0.5", 1 },
        { u"Bytes: 12", 12 },
        { u"KB", std::nullopt },
        { u"", std::nullopt },
        { nullptr, std::nullopt },
        { u"nan", std::nullopt },
        { u"1e300 GB", std::numeric_limits<std::int64_t>::max() },
        { u"-1e300", std::numeric_limits<std::int64_t>::min() },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsed(c.text, kByteSize), c.expected) << (c.text ? std::u16string(c.text).size() : 0);
        std::int64_t bytes = kUntouched;
        // parseSize has to accept and refuse the same texts as the kByteSize type.
        EXPECT_EQ(parseSize(c.text, bytes), c.expected.has_value());
    }
}

TEST(ParseFormatted, OtherTypesTakeTheFirstInteger)
{
    EXPECT_EQ(parsed(u"44100 Hz", kSampleRate), 44100);
    EXPECT_EQ(parsed(u"about -7 channels", kChannelCount), -7);
    EXPECT_EQ(parsed(u"9223372036854775807", kPlainNumber), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parsed(u"99999999999999999999", kPlainNumber), std::nullopt) << "too large is no number";
    EXPECT_EQ(parsed(u"3600", kDuration), 3600);
    EXPECT_EQ(parsed(u"no digits", kBitRate), std::nullopt);
    EXPECT_EQ(parsed(u"255", kHexadecimal), std::nullopt) << "hexadecimal is not read";
    EXPECT_EQ(parsed(u"1", -2), std::nullopt);
}

TEST(ParseFormatted, DateTimesReadBackWhatTheyShow)
{
    const TestSupport::EnvironmentScope zone("TZ", "America/New_York");
    const TestSupport::EnvironmentScope locale("LC_ALL", "en_US.UTF-8");
    const CmTime moment(CmDate(4, 7, 2021), 15, 4, 5);
    String shown;
    formatValue(shown, moment.getSeconds(), kDateTime);
    // The shown text has U+202F before PM and the typed one below an ordinary space; both must
    // read as the same second.
    EXPECT_EQ(parsed(shown.text16(), kDateTime), std::int64_t(moment.getSeconds()));
    EXPECT_EQ(parsed(u"7/4/21 3:04:05 PM", kDateTime), std::int64_t(moment.getSeconds()));
    EXPECT_EQ(parsed(u"7/4/21", kDateTime), std::int64_t(CmTime(CmDate(4, 7, 2021), 0, 0, 0).getSeconds()))
        << "no time is midnight";

    // Once something follows the date it must be a readable time: "7/4/21" alone is midnight, but
    // a trailing space makes it unreadable. A time without a date is refused too.
    for (const char16_t* unreadable : { u"7/4/21 ", u"7/4/21 noon", u"13/45/00 3:04:05 PM", u"", u"3:04:05 PM" })
        EXPECT_EQ(parsed(unreadable, kDateTime), std::nullopt) << std::u16string(unreadable).size();
}

} // namespace
