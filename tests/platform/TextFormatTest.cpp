/*
 * Checks printf-style formatting into 16-bit and 8-bit text, cut at a limit the caller gives. The
 * two variadic helpers pack their arguments into a va_list and pass it to the platform's formatter
 * with that limit. The broad integer and floating-point tests take their expected text from
 * snprintf, given the same format and value; the other tests mostly compare with literals.
 */
#include "platform/TextFormat.h"

#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr std::size_t kLimit = 4096;

// The compiler does not check a char16_t format against its arguments, so each call has to pass
// the types its directives read.
std::u16string format16(std::size_t maxUnits, const char16_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::u16string text = Platform::formatText16(format, arguments, maxUnits);
    va_end(arguments);
    return text;
}

// Here the compiler does check the calls: parameter 2 is the format and 3 the first value. GCC
// refuses the attribute on a definition, hence the separate declaration.
std::string format8(std::size_t maxBytes, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string format8(std::size_t maxBytes, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = Platform::formatText8(format, arguments, maxBytes);
    va_end(arguments);
    return text;
}

std::u16string widened(const char* ascii)
{
    return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii));
}

// The C library's own text for a narrow format: the reference for numbers.
template <typename Value> std::u16string cLibrary(const char* format, Value value)
{
    // DBL_MAX under %f gives the longest text: 309 digits, a point and 6 decimals make 316
    // characters. A format that needs more than 511 would be cut here and fail the comparison.
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return widened(text);
}

std::u16string toU16(const char* format)
{
    return widened(format);
}

} // namespace

TEST(TextFormat, IntegersAsTheCLibraryPrintsThem)
{
    const char* formats[]
        = { "%d", "%i", "%5d", "%-5d|", "%05d", "%+d", "% d", "%.3d", "%8.3d", "%x", "%#X", "%#o", "%u" };
    // Zero and the two extremes are the special cases: %#X prints 0 without a prefix, and INT_MIN
    // has no positive counterpart in int.
    const int values[] = { 0, 7, -42, 65535, INT_MAX, INT_MIN };
    for (const char* format : formats) {
        for (const int value : values)
            EXPECT_EQ(format16(kLimit, toU16(format).c_str(), value), cLibrary(format, value))
                << format << ' ' << value;
    }
}

TEST(TextFormat, LengthModifiersTakeTheirArgumentType)
{
    // Each value is followed by a marker: a wrongly sized read would shift it.
    EXPECT_EQ(format16(kLimit, u"%hhd %d", 300, 1), u"44 1");
    // Only the low 16 bits count: 70000 - 65536 = 4464. In the same way 300 above becomes 300 -
    // 256 = 44.
    EXPECT_EQ(format16(kLimit, u"%hu %d", 70000, 2), u"4464 2");
    EXPECT_EQ(format16(kLimit, u"%ld %d", LONG_MIN, 3), widened(std::to_string(LONG_MIN).c_str()) + u" 3");
    EXPECT_EQ(format16(kLimit, u"%lld %d", LLONG_MAX, 4), u"9223372036854775807 4");
    EXPECT_EQ(format16(kLimit, u"%qd %d", -1LL, 5), u"-1 5");
    EXPECT_EQ(format16(kLimit, u"%llx %d", 0xFFFFFFFFFFULL, 6), u"ffffffffff 6");
    EXPECT_EQ(format16(kLimit, u"%zu %d", SIZE_MAX, 7), u"18446744073709551615 7");
    EXPECT_EQ(format16(kLimit, u"%jd %d", INTMAX_MIN, 8), u"-9223372036854775808 8");
    EXPECT_EQ(format16(kLimit, u"%td %d", std::ptrdiff_t(-9), 9), u"-9 9");
    EXPECT_EQ(format16(kLimit, u"%Lf %d", 1.5L, 10), u"1.500000 10");
}

TEST(TextFormat, FloatingPointAsTheCLibraryPrintsIt)
{
    const char* formats[] = { "%f", "%.2f", "%10.3e", "%-12g|", "%+.0f", "%G", "%a", "%#.0f", "%lf" };
    const double values[] = { 0.0, -0.5, 3.14159, 1e300, 2.5e-10, DBL_MAX, INFINITY, NAN };
    for (const char* format : formats) {
        for (const double value : values)
            EXPECT_EQ(format16(kLimit, toU16(format).c_str(), value), cLibrary(format, value))
                << format << ' ' << value;
    }
}

TEST(TextFormat, TextsAndCharactersAreSixteenBit)
{
    const char16_t* japanese = u"\u65E5\u672C";
    EXPECT_EQ(format16(kLimit, u"[%s]", japanese), u"[\u65E5\u672C]");
    EXPECT_EQ(format16(kLimit, u"[%S]", japanese), u"[\u65E5\u672C]");
    // Width counts 16-bit units: two characters get two spaces. Counted as UTF-8 they would be six
    // bytes and get none.
    EXPECT_EQ(format16(kLimit, u"[%4s]", japanese), u"[  \u65E5\u672C]");
    EXPECT_EQ(format16(kLimit, u"[%-4s]", japanese), u"[\u65E5\u672C  ]");
    EXPECT_EQ(format16(kLimit, u"[%.1s]", japanese), u"[\u65E5]");
    EXPECT_EQ(format16(kLimit, u"[%s]", static_cast<const char16_t*>(nullptr)), u"[(null)]");
    EXPECT_EQ(format16(kLimit, u"[%c%C]", u'\u00DF', u'\u65E5'), u"[\u00DF\u65E5]");
    EXPECT_EQ(format16(kLimit, u"[%3c]", u'x'), u"[  x]");
    // A precision lets the text end without a terminator.
    const char16_t unterminated[] = { u'a', u'b', u'c' };
    // Nothing follows the c, so looking for a terminator after the third unit would read past the
    // array.
    EXPECT_EQ(format16(kLimit, u"%.3s", unterminated), u"abc");
}

TEST(TextFormat, StarTakesWidthAndPrecisionFromTheArguments)
{
    EXPECT_EQ(format16(kLimit, u"[%*d]", 5, 42), u"[   42]");
    EXPECT_EQ(format16(kLimit, u"[%*d]", -5, 42), u"[42   ]") << "a negative width aligns left";
    EXPECT_EQ(format16(kLimit, u"[%.*s]", 2, u"abcdef"), u"[ab]");
    EXPECT_EQ(format16(kLimit, u"[%.*s]", -1, u"abc"), u"[abc]") << "a negative precision counts as none";
    // Arguments are taken in the order width, precision, value: 3.14 has four characters, so width
    // 8 adds four spaces.
    EXPECT_EQ(format16(kLimit, u"[%*.*f]", 8, 2, 3.14159), u"[    3.14]");
}

TEST(TextFormat, PercentSignsAndUnknownDirectivesStayLiteral)
{
    struct Case {
        const char16_t* format;
        const char16_t* expected;
    };
    const Case cases[] = {
        { u"100%%", u"100%" },
        { u"%%s", u"%s" }, // an escaped percent is never a text directive
        { u"%%%%d", u"%%d" },
        { u"a%yb", u"a%yb" },
        { u"%5!", u"%5!" },
        { u"end%", u"end%" },
        { u"end%-5", u"end%-5" },
        { u"", u"" },
    };
    // No arguments are passed, so a formatter that took one of these for a directive would read a
    // value that is not there.
    for (const Case& c : cases)
        EXPECT_EQ(format16(kLimit, c.format), c.expected);
    EXPECT_EQ(format16(kLimit, nullptr), u"");
}

TEST(TextFormat, NeverWritesThroughAnArgument)
{
    // In C, %n would store the count so far, here 2, in this variable.
    int target = 7;
    EXPECT_EQ(format16(kLimit, u"ab%n|%d", &target, 5), u"ab|5") << "the pointer is taken, the next argument read";
    EXPECT_EQ(target, 7);
}

TEST(TextFormat, ResultIsCutAtTheLimit)
{
    EXPECT_EQ(format16(5, u"abcdefgh"), u"abcde");
    EXPECT_EQ(format16(5, u"ab%s", u"cdefgh"), u"abcde");
    EXPECT_EQ(format16(5, u"%d", 1234567), u"12345");
    // U+1F600 takes two units and only one is left after abcd; a limit of 6 has room for both.
    EXPECT_EQ(format16(5, u"abcd\U0001F600"), u"abcd") << "half a surrogate pair is not kept";
    EXPECT_EQ(format16(6, u"abcd\U0001F600"), u"abcd\U0001F600");
    EXPECT_EQ(format16(0, u"abc"), u"");

    // Fields far wider than the result are bounded; what the result shows is the same.
    const std::u16string wide = format16(kLimit, u"%999999999d", 42);
    // The digits stand at the far right, beyond the cut, so only padding is left.
    EXPECT_EQ(wide, std::u16string(kLimit, u' '));
    const std::u16string precise = format16(kLimit, u"%.999999999d", 42);
    EXPECT_EQ(precise, std::u16string(kLimit, u'0'));
    const std::u16string padded = format16(kLimit, u"%-999999999s|", u"x");
    // Left alignment puts x first; the bar after the padding is cut off.
    EXPECT_EQ(padded.size(), kLimit);
    EXPECT_EQ(padded.substr(0, 2), u"x ");
}

TEST(TextFormat, NumbersUseAPointWhateverTheLocale)
{
    TestSupport::CommaLocale comma;
    // Without a comma locale the checks below could pass without proving anything, so the test
    // stops here.
    ASSERT_TRUE(comma.isActive()) << "the de_DE.UTF-8 locale is missing: run scripts/setup.sh";
    // The ' flag asks for digit grouping, which German usage writes as 1.234.567; the result is
    // expected without it.
    EXPECT_EQ(format16(kLimit, u"%.2f|%g|%'d", 3.25, 0.5, 1234567), u"3.25|0.5|1234567");
    EXPECT_EQ(format8(kLimit, "%.2f|%g|%'d", 3.25, 0.5, 1234567), "3.25|0.5|1234567");
}

TEST(TextFormat, EightBitIsTheCLibraryCutAtTheLimit)
{
    EXPECT_EQ(format8(kLimit, "%s-%05d-%x", "ab", 42, 255u), "ab-00042-ff");
    EXPECT_EQ(format8(4, "%s", "abcdefgh"), "abcd");
    EXPECT_EQ(format8(4095, "%5000d", 1).size(), 4095u);
    const char* noFormat = nullptr;
    EXPECT_EQ(format8(kLimit, noFormat, 0), ""); // the argument, never read, keeps the literal-format check quiet
}
