/*
 * Checks how a String turns values into text: printf-style formatting in both widths, integers,
 * doubles, and the counting up of a number at the end of a text. The tabled tests build an 8-bit
 * and a 16-bit string for each row with stringOf and compare through asciiOf, so one expected text
 * serves both widths. With format the width of the format string decides the width of the result,
 * whereas fromInt64, fromDouble and incrementTrailingNumber are expected to keep the width the
 * string had before.
 */
#include "core/text/String.h"

#include "tests/core/StringContents.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace TestSupport;

TEST(StringFormat, EightBitFormatting)
{
    String text(u"old");
    text.format("%s-%03d-%.2f", "ab", 7, 2.5);
    EXPECT_EQ(narrowOf(text), "ab-007-2.50") << "the result is 8-bit whatever the string was";

    const std::string longText(5000, 'x');
    text.format("%s", longText.c_str());
    // Output past the limit is cut, not refused: of 5000 characters the first kMaxFormatted8
    // remain, and the terminator comes on top of that length.
    EXPECT_EQ(text.length(), String::kMaxFormatted8);
    expectTerminated(text);

    text.format("%s", "");
    EXPECT_EQ(text.length(), 0);
    EXPECT_FALSE(text.isWide());
}

TEST(StringFormat, SixteenBitFormatting)
{
    String text("old");
    // In the 16-bit form %s takes 16-bit text. The doubled percent uses up no argument, so the s
    // after it is plain text and 42 is the last value read.
    text.format(u"%s: %d%%s", u"\u65E5\u672C", 42);
    EXPECT_EQ(wideOf(text), u"\u65E5\u672C: 42%s") << "an escaped percent stays literal";

    const std::u16string longText(5000, u'x');
    text.format(u"%s", longText.c_str());
    EXPECT_EQ(text.length(), String::kMaxFormatted16);
    expectTerminated(text);
}

TEST(StringFormat, FormattingUsesAPointUnderACommaLocale)
{
    CommaLocale comma;
    // Without the comma locale a point would come out in any case and the checks below would prove
    // nothing, so the test stops here if the locale could not be set.
    ASSERT_TRUE(comma.isActive()) << "the de_DE.UTF-8 locale is missing: run scripts/setup.sh";
    String text;
    EXPECT_EQ(narrowOf(text.format("%.1f", 1.5)), "1.5");
    EXPECT_EQ(wideOf(text.format(u"%.1f", 1.5)), u"1.5");
    EXPECT_EQ(asciiOf(text.fromDouble(2.25)), "2.25");
}

TEST(StringFormat, FromInt64InTheCurrentWidth)
{
    struct Case {
        std::int64_t value;
        const char* expected;
    };
    // The smallest value is the hard one: its positive counterpart does not fit 64 bits, so code
    // that negates first and then takes digits would overflow.
    const Case cases[] = {
        { 0, "0" },
        { -1, "-1" },
        { 42, "42" },
        { std::numeric_limits<std::int64_t>::max(), "9223372036854775807" },
        { std::numeric_limits<std::int64_t>::min(), "-9223372036854775808" },
    };
    for (const Case& c : cases) {
        for (const bool wide : { false, true }) {
            String text = stringOf("old text", wide);
            text.fromInt64(c.value);
            EXPECT_EQ(asciiOf(text), c.expected);
            EXPECT_EQ(text.isWide(), wide);
        }
    }
}

TEST(StringFormat, FromDoubleKeepsOneDecimal)
{
    struct Case {
        double value;
        const char* expected;
    };
    // The text has at most six decimals, and zeros at its end are dropped down to one: 3.14 is
    // first 3.140000 and ends as 3.14, 2.0 keeps its single zero, and 1e-7 rounds to 0.000000 and
    // ends as 0.0. Infinity has no point and gets no decimal.
    const Case cases[] = {
        { 0.5, "0.5" },
        { 2.0, "2.0" },
        { 3.14, "3.14" },
        { -0.001, "-0.001" },
        { 1e-7, "0.0" },
        { 0.0000006, "0.000001" }, // six decimals, rounded
        { 1234567.125, "1234567.125" },
        { -0.0, "-0.0" },
        { INFINITY, "inf" },
        { 1e300,
            "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704"
            "4"
            "4383288387817694252323536043057564479218478670698284838720092657580373783023379478809005936895323497079994"
            "5"
            "081119038967640880074652742780142494579258788820056842838115669472196386865459400540160.0" },
    };
    for (const Case& c : cases) {
        for (const bool wide : { false, true }) {
            String text = stringOf("", wide);
            text.fromDouble(c.value);
            EXPECT_EQ(asciiOf(text), c.expected) << c.value;
            EXPECT_EQ(text.isWide(), wide);
        }
    }
    String largest;
    largest.fromDouble(-std::numeric_limits<double>::max());
    // This is the longest text a finite double can give, 312 characters, so a buffer for the
    // conversion must hold at least that many and a terminator.
    EXPECT_EQ(largest.length(), 1 + 309 + 2) << "sign, 309 digits, point and one decimal";
}

TEST(StringFormat, IncrementTrailingNumber)
{
    struct Case {
        const char* text;
        std::int32_t width;
        char separator;
        std::int32_t minimum;
        bool keepValue;
        const char* expected;
        bool done;
    };
    // A number at the end is raised by one, lifted to the minimum if still below it, and padded
    // with zeros to the width: "Take5" goes 5, 6, 10, "010". A text without a number starts at the
    // minimum. The separator is put in where it is missing but not doubled. With keepValue the
    // number is not raised, which is why the largest 64-bit value passes there and fails without
    // it. A refused call leaves the text as it was.
    const Case cases[] = {
        { "Take", 2, ' ', 1, false, "Take 01", true },
        { "Take 01", 2, ' ', 1, false, "Take 02", true },
        { "Take 07", 2, ' ', 1, true, "Take 07", true },
        { "Take5", 3, 0, 10, false, "Take010", true },
        { "Take 99", 2, ' ', 1, false, "Take 100", true },
        { "Take 3", 0, '-', 1, false, "Take -4", true }, // the blank is not the separator: it stays
        { "Take-3", 0, '-', 1, false, "Take-4", true },
        { "", 2, ' ', 1, false, "01", true }, // nothing to separate from
        { "12", 2, ' ', 1, false, "13", true },
        { "Take 5", 0, ' ', 20, false, "Take 20", true },
        { "Take 4294967296", 0, ' ', 1, false, "Take 4294967297", true }, // past 32 bits, not wrapped
        { "Take", 33, ' ', 1, false, "Take", false },
        { "Take", -1, ' ', 1, false, "Take", false },
        { "Take 99999999999999999999", 2, ' ', 1, false, "Take 99999999999999999999", false },
        { "Take 9223372036854775807", 2, ' ', 1, false, "Take 9223372036854775807", false },
        { "Take 9223372036854775807", 2, ' ', 1, true, "Take 9223372036854775807", true },
    };
    for (const Case& c : cases) {
        for (const bool wide : { false, true }) {
            String text = stringOf(c.text, wide);
            EXPECT_EQ(text.incrementTrailingNumber(c.width, char16_t(c.separator), c.minimum, c.keepValue), c.done)
                << c.text;
            EXPECT_EQ(asciiOf(text), c.expected) << '"' << c.text << "\" " << widthName(wide);
            EXPECT_EQ(text.isWide(), wide);
        }
    }

    String narrow("Take 1");
    EXPECT_FALSE(narrow.incrementTrailingNumber(2, u'\u65E5', 1, false)) << "an 8-bit string cannot hold it";
    EXPECT_EQ(narrowOf(narrow), "Take 1");
    // A 16-bit string can hold this separator. It already stands before the number, so 1 becomes
    // 02 and no second one is added.
    String wide(u"Take\u65E51");
    EXPECT_TRUE(wide.incrementTrailingNumber(2, u'\u65E5', 1, false));
    EXPECT_EQ(wideOf(wide), u"Take\u65E502");
}
