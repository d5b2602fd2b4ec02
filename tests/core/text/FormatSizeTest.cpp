/*
 * Checks formatSize against a table of byte counts, then under a locale with a decimal comma, and
 * finally with a translated byte unit. The helper sizeText serves the three tests and also checks
 * that the old content is replaced and the same string returned.
 */
#include "core/text/FormatSize.h"

#include "core/text/String.h"
#include "core/text/TranslatedString.h"

#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace {

std::u16string sizeText(double byteCount)
{
    String text(u"old content");
    const String& result = formatSize(text, byteCount);
    EXPECT_EQ(&result, &text);
    return text.text16();
}

const char16_t* frenchUnits(const char16_t* source)
{
    return std::u16string_view(source) == u"Bytes" ? u"octets" : source;
}

} // namespace

TEST(FormatSize, UnitsAndRounding)
{
    // A unit is left only when its 1024 is exceeded: 1024 stays in bytes, while 1025 / 1024 =
    // 1.001 prints as 1.00 KB. TB is the last unit, so larger counts just grow. Fractions of a
    // byte are cut off, and NaN counts as zero.
    struct Case {
        double count;
        const char16_t* expected;
    };
    const Case cases[] = {
        { 0, u"0 Bytes" },
        { 1, u"1 Bytes" },
        { 1023.9, u"1023 Bytes" },
        { 1024, u"1024 Bytes" },
        { 1025, u"1.00 KB" },
        { 1536, u"1.50 KB" },
        { 1048576, u"1024.00 KB" },
        { 1048577, u"1.00 MB" },
        { 1.5 * 1024 * 1024 * 1024, u"1.50 GB" },
        { 3.0 * std::pow(1024.0, 4), u"3.00 TB" },
        { std::pow(1024.0, 5), u"1024.00 TB" },
        { 4 * std::pow(1024.0, 5), u"4096.00 TB" },
        { -5, u"-5 Bytes" },
        { std::numeric_limits<double>::quiet_NaN(), u"0 Bytes" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sizeText(c.count), c.expected) << c.count;
}

TEST(FormatSize, NumbersIgnoreTheProcessLocale)
{
    TestSupport::CommaLocale comma;
    // Without the comma locale the next check would pass and prove nothing, so the test stops
    // here.
    ASSERT_TRUE(comma.isActive()) << "the de_DE.UTF-8 locale is missing: run scripts/setup.sh";
    EXPECT_EQ(sizeText(2560), u"2.50 KB");
}

TEST(FormatSize, TheByteUnitIsTranslated)
{
    // In a child process: a translation, once looked up, is kept for the life of the process.
    EXPECT_EXIT(
        {
            TranslatedString::installLookup(frenchUnits);
            const bool translated = sizeText(5) == u"5 octets" && sizeText(2048) == u"2.00 KB";
            std::exit(translated ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
