/*
 * Pins how numbers are read out of text: signed, unsigned, hexadecimal and floating-point values,
 * and digits at the end of a name. Most tables go through a helper that scans the same text as
 * 8-bit and as 16-bit, requires equal results, and turns a failed scan into an empty optional. A
 * failed scan must also leave the caller's value alone, which the helpers check with a preset
 * number. Other tests cover the saturating scan, independence from the process locale, and long
 * runs of blanks.
 */
#include "core/text/ConstString.h"

#include "core/text/SaturatedScan.h"
#include "core/text/String.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// Runs a scanner on the text as 8-bit and as 16-bit text; nothing when it fails, in which case
// the value must be untouched.
template <typename Number, typename Scanner>
std::optional<Number> scanBothWidths(const char* text, std::int32_t index, bool scanToEnd, Scanner scanner)
{
    // 77 is not an expected result in the tables that use this helper, so a value still equal to
    // it after a failure shows that nothing was written.
    const Number untouched = Number(77);
    Number narrowValue = untouched, wideValue = untouched;
    String narrow(text);
    String wide(text);
    static_cast<void>(wide.convertTo16Bit());
    // The scanner is a pointer to a member function, which lets one helper drive the integer,
    // hexadecimal and floating-point scans as long as they take the same three arguments.
    const bool narrowOk = (narrow.*scanner)(narrowValue, index, scanToEnd);
    const bool wideOk = (wide.*scanner)(wideValue, index, scanToEnd);
    // Both widths must agree here, so the code below can look at the narrow result alone.
    EXPECT_EQ(narrowOk, wideOk) << text;
    EXPECT_EQ(narrowValue, wideValue) << text;
    if (!narrowOk) {
        EXPECT_EQ(narrowValue, untouched) << "a failed scan writes nothing: " << text;
        return std::nullopt;
    }
    return narrowValue;
}

} // namespace

TEST(ConstStringScan, SignedIntegers)
{
    struct Case {
        const char* text;
        std::int32_t index;
        // When false, just blanks may stand before the number, so "abc 42" fails. When true, the
        // scan moves on past other characters and finds 42.
        bool scanToEnd;
        std::optional<std::int64_t> expected;
    };
    // A sign counts only with a digit right after it, so "+-1" fails. An index at the end of the
    // text or below 0 fails too, even with scanToEnd set. The two limits of the 64-bit range are
    // still read, and one above the maximum is refused.
    const Case cases[] = {
        { "42", 0, false, 42 },
        { " \t42abc", 0, false, 42 },
        { "+42", 0, false, 42 },
        { "-42", 0, false, -42 },
        { "abc 42", 0, false, std::nullopt },
        { "abc 42", 0, true, 42 },
        { "abc-42x", 0, true, -42 },
        { "x1 y2", 2, true, 2 },
        { "ab 12", 3, false, 12 },
        { "abc", 0, true, std::nullopt },
        { "+-1", 0, false, std::nullopt },
        { "   ", 0, true, std::nullopt },
        { "", 0, true, std::nullopt },
        { "12", 2, true, std::nullopt },
        { "12", -1, true, std::nullopt },
        { "9223372036854775807", 0, false, std::numeric_limits<std::int64_t>::max() },
        { "-9223372036854775808", 0, false, std::numeric_limits<std::int64_t>::min() },
        // A number that does not fit ends the scan; it is not read from a later digit instead.
        { "9223372036854775808", 0, true, std::nullopt },
        { "x 123456789012345678901234567890", 0, true, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanBothWidths<std::int64_t>(c.text, c.index, c.scanToEnd, &ConstString::scanInt64), c.expected)
            << '"' << c.text << "\" at " << c.index;
}

TEST(ConstStringScan, NarrowerAndUnsignedIntegersCheckTheirRange)
{
    using I32 = std::optional<std::int32_t>;
    using U32 = std::optional<std::uint32_t>;
    using U64 = std::optional<std::uint64_t>;
    // These helpers scan to the end from index 0, so "v1.2" passes over the 'v', reads 1 and stops
    // at the point.
    auto int32 = [](const char* text) { return scanBothWidths<std::int32_t>(text, 0, true, &ConstString::scanInt32); };
    auto uint32
        = [](const char* text) { return scanBothWidths<std::uint32_t>(text, 0, true, &ConstString::scanUInt32); };
    auto uint64
        = [](const char* text) { return scanBothWidths<std::uint64_t>(text, 0, true, &ConstString::scanUInt64); };

    EXPECT_EQ(int32("2147483647"), I32(2147483647));
    EXPECT_EQ(int32("-2147483648"), I32(std::numeric_limits<std::int32_t>::min()));
    EXPECT_EQ(int32("2147483648"), I32());
    EXPECT_EQ(int32("v1.2"), I32(1));
    EXPECT_EQ(uint32("4294967295"), U32(4294967295u));
    EXPECT_EQ(uint32("4294967296"), U32());
    EXPECT_EQ(uint32("-1"), U32()) << "a negative number is out of an unsigned range";
    // The minus sign alone is no error for an unsigned scan; the value is what must fit, and -0 is
    // 0.
    EXPECT_EQ(uint32("-0"), U32(0));
    EXPECT_EQ(uint32("+8"), U32(8));
    EXPECT_EQ(uint64("18446744073709551615"), U64(18446744073709551615ull));
    EXPECT_EQ(uint64("18446744073709551616"), U64());
}

TEST(ConstStringScan, HexadecimalBytes)
{
    using Byte = std::optional<std::uint8_t>;
    auto hex = [](const char* text, bool scanToEnd = false) {
        return scanBothWidths<std::uint8_t>(text, 0, scanToEnd, &ConstString::scanHex);
    };
    EXPECT_EQ(hex("ff"), Byte(0xFF));
    EXPECT_EQ(hex("4A"), Byte(0x4A));
    // Blanks and a 0x prefix are passed over before the digits, so this reads 1a, which is 26.
    EXPECT_EQ(hex(" 0x1a"), Byte(0x1A));
    EXPECT_EQ(hex("7"), Byte(7));
    EXPECT_EQ(hex("0xg"), Byte(0)) << "the 0 before a lone x is the number";
    EXPECT_EQ(hex("100"), Byte()) << "more than a byte";
    EXPECT_EQ(hex("zz"), Byte());
    EXPECT_EQ(hex("zz 7f", true), Byte(0x7F));

    std::uint8_t value = 0;
    EXPECT_TRUE(ConstString::scanHex8("c3", value));
    EXPECT_EQ(value, 0xC3);
    // The static form is called without a scanToEnd argument and still gets past the first two
    // characters, so it scans to the end by default, unlike the hex helper above.
    EXPECT_TRUE(ConstString::scanHex16(u"\u65E5=0x2B", value));
    EXPECT_EQ(value, 0x2B);
    EXPECT_FALSE(ConstString::scanHex8(nullptr, value));
}

TEST(ConstStringScan, FloatingPointReadsOneDecimalComma)
{
    struct Case {
        const char* text;
        std::int32_t index;
        bool scanToEnd;
        std::optional<double> expected;
    };
    // In "1,000.5" the comma is read as the point, which gives 1.000; the real point is then a
    // second one and ends the number, leaving 1.0. A value beyond the double range, such as 1e999,
    // is refused rather than turned into infinity.
    const Case cases[] = {
        { "3,5", 0, false, 3.5 },
        { "3.25", 0, false, 3.25 },
        { "-0.5", 0, false, -0.5 },
        { "+.5", 0, false, 0.5 },
        { "1,000.5", 0, false, 1.0 }, // only the first comma becomes a point
        { "1,5 2,5", 3, false, 2.5 }, // the first comma at or after the index
        { "x 2.5e3", 0, true, 2500.0 },
        { "x 2.5e3", 0, false, std::nullopt },
        { "abc", 0, true, std::nullopt },
        { "1e999", 0, true, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanBothWidths<double>(c.text, c.index, c.scanToEnd, &ConstString::scanFloat), c.expected)
            << '"' << c.text << "\" at " << c.index;
}

namespace {

// The saturating scan on the text as 8-bit and as 16-bit text, as scanBothWidths runs the others.
std::optional<double> saturatedBothWidths(const std::string& text, bool scanToEnd)
{
    // The preset value works as in scanBothWidths. That helper cannot be reused here because
    // scanFloatSaturated is a free function, not a member.
    constexpr double kUntouched = 77;
    double narrowValue = kUntouched, wideValue = kUntouched;
    String narrow(text.c_str());
    String wide(text.c_str());
    static_cast<void>(wide.convertTo16Bit());
    const bool narrowOk = scanFloatSaturated(narrow, narrowValue, 0, scanToEnd);
    const bool wideOk = scanFloatSaturated(wide, wideValue, 0, scanToEnd);
    // Some texts are over 100000 characters long, so messages show just the first 40.
    EXPECT_EQ(narrowOk, wideOk) << text.substr(0, 40);
    EXPECT_EQ(narrowValue, wideValue) << text.substr(0, 40);
    if (!narrowOk) {
        EXPECT_EQ(narrowValue, kUntouched) << "a failed scan writes nothing";
        return std::nullopt;
    }
    return narrowValue;
}

} // namespace

// The saturating form reads what the plain one refuses as out of range; the sign stays, on zeros too.
TEST(ConstStringScan, FloatingPointSaturatesBeyondTheDoubleRange)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // This is 10 to the power 100000, far above the largest double of about 1.8e308. The next text
    // is 10 to the power -100001, far below the smallest one above zero.
    const std::string manyDigits = "1" + std::string(100000, '0');
    const std::string manyDecimals = "0." + std::string(100000, '0') + "1";
    struct Case {
        std::string text;
        bool scanToEnd;
        std::optional<double> expected;
        // The sign needs its own field because 0.0 == -0.0 holds, so comparing values would not
        // notice a lost minus on "-1e-400".
        bool negative;
    };
    // Digits and exponent must be weighed together: 0.00001e314 is 1e309 and overflows, while
    // 0.00001e312 is 1e307 and fits. The exponent 99999999999999999999 does not even fit 64 bits,
    // yet it has to give infinity and not a wrapped value.
    const Case cases[] = {
        { "1e400", false, kInfinity, false },
        { "-1e400", false, -kInfinity, true },
        { "+1E400", false, kInfinity, false },
        { "x 2,5e99999999999999999999 y", true, kInfinity, false },
        { manyDigits, false, kInfinity, false },
        { "-" + manyDigits + ".5", false, -kInfinity, true },
        { "0.00001e314", false, kInfinity, false },
        { "0.00001e312", false, 1e307, false },
        { "1e-400", false, 0.0, false },
        { "-1e-400", false, 0.0, true },
        { manyDecimals, false, 0.0, false },
        { "1000e-400", false, 0.0, false },
        { "99999999999999999999", false, 1e20, false },
        { "2.5", false, 2.5, false },
        { "abc", true, std::nullopt, false },
    };
    for (const Case& c : cases) {
        const auto read = saturatedBothWidths(c.text, c.scanToEnd);
        EXPECT_EQ(read, c.expected) << c.text.substr(0, 40);
        if (read) {
            EXPECT_EQ(std::signbit(*read), c.negative) << c.text.substr(0, 40);
        }
    }
    double plain = 0;
    EXPECT_FALSE(ConstString("1e400").scanFloat(plain)) << "the plain form still refuses";
}

TEST(ConstStringScan, NumbersIgnoreTheProcessLocale)
{
    TestSupport::CommaLocale comma;
    // Without the comma locale the checks below would pass and prove nothing, so the test stops
    // here instead of going on.
    ASSERT_TRUE(comma.isActive()) << "the de_DE.UTF-8 locale is missing: run scripts/setup.sh";
    double value = 0;
    EXPECT_TRUE(ConstString("3,5").scanFloat(value));
    EXPECT_EQ(value, 3.5);
    // A parser that followed this locale would stop at the point and read 2.
    EXPECT_TRUE(ConstString(u"2.75").scanFloat(value));
    EXPECT_EQ(value, 2.75);
    std::int64_t integer = 0;
    EXPECT_TRUE(ConstString("1.234").scanInt64(integer));
    EXPECT_EQ(integer, 1);
}

TEST(ConstStringScan, StaticFormsOnBareText)
{
    std::int64_t signedValue = 0;
    EXPECT_TRUE(ConstString::scanInt64_8("  -12", signedValue));
    EXPECT_EQ(signedValue, -12);
    EXPECT_TRUE(ConstString::scanInt64_16(u"\u65E5\u672C 34", signedValue, true));
    EXPECT_EQ(signedValue, 34);
    // The same text fails without scanToEnd, because its first character is neither a blank nor
    // part of a number.
    EXPECT_FALSE(ConstString::scanInt64_16(u"\u65E5\u672C 34", signedValue, false));
    EXPECT_FALSE(ConstString::scanInt64_16(u"\uFF13\uFF14", signedValue)) << "full-width digits are not digits";
    EXPECT_FALSE(ConstString::scanInt64_8(nullptr, signedValue));
    std::uint64_t unsignedValue = 0;
    EXPECT_TRUE(ConstString::scanUInt64_8("id 9", unsignedValue));
    EXPECT_EQ(unsignedValue, 9u);
    EXPECT_TRUE(ConstString::scanUInt64_16(u"10", unsignedValue));
    EXPECT_EQ(unsignedValue, 10u);
}

TEST(ConstStringScan, TrailingNumbers)
{
    struct Case {
        const char16_t* text;
        // 0 asks for no particular number of digits. A width of 3 finds nothing in "Take12", which
        // ends in two digits, while 2 finds them.
        std::int32_t width;
        std::int32_t index;
        std::int64_t number; // with fallback 7
    };
    // The index and the number can disagree: for the twenty nines the digits are found at index 4,
    // but their value does not fit 64 bits, so getTrailingNumber returns the fallback 7. Leading
    // zeros are part of the run, so "Take 008" gives index 5 and value 8.
    const Case cases[] = {
        { u"Take12", 0, 4, 12 }, { u"Take12", 3, -1, 12 }, { u"Take12", 2, 4, 12 }, { u"Take", 0, -1, 7 },
        { u"123", 0, 0, 123 }, { u"", 0, -1, 7 },
        { u"Take\u0661", 0, -1, 7 }, // an Arabic-Indic digit is no ASCII digit
        { u"Take 008", 0, 5, 8 }, { u"Take99999999999999999999", 0, 4, 7 }, // does not fit: the fallback
    };
    for (const Case& c : cases) {
        String wide(c.text);
        String narrow(c.text);
        static_cast<void>(narrow.convertTo8Bit());
        for (const String* text : { &wide, &narrow }) {
            EXPECT_EQ(text->getTrailingNumberIndex(c.width), c.index) << testing::PrintToString(c.text);
            EXPECT_EQ(text->getTrailingNumber(7), c.number) << testing::PrintToString(c.text);
        }
    }
}

TEST(ConstStringScan, LongBlankRunsAreScannedInOnePass)
{
    // Every position inside the blanks fails the same way; the scan must not pass over the rest of
    // the run again from each of them (which would take quadratic time on large input).
    const std::string text = std::string(400000, ' ') + "x5";
    // Starting again from each blank would cost about 400000 * 400000 / 2, or 80 billion steps. No
    // time is measured here, so such a change would show as a very slow run rather than a failed
    // check.
    std::int64_t value = 0;
    EXPECT_TRUE(ConstString(text.c_str()).scanInt64(value));
    EXPECT_EQ(value, 5);
}
