/*
 * Checks how a String drops characters by class, either at both ends with trim or throughout with
 * removeClass. The tables use ASCII text in both widths, where the results must agree. The last
 * two tests cover what lies beyond: 16-bit text is classed by Unicode character, with surrogate
 * pairs taken as one, and 8-bit bytes are classed by their value.
 */
#include "core/text/String.h"

#include "tests/core/StringContents.h"

#include <gtest/gtest.h>

#include <string>

using namespace TestSupport;

namespace {
constexpr auto kWhiteSpace = CharacterClass::WhiteSpace;
constexpr auto kNonAlphanumeric = CharacterClass::NonAlphanumeric;
constexpr auto kNonLetter = CharacterClass::NonLetter;
// A value for which no character may match, so both calls must leave the text as it is.
constexpr auto kUnknown = static_cast<CharacterClass>(3);
} // namespace

TEST(StringTrim, TrimAtBothEnds)
{
    struct Case {
        const char* text;
        CharacterClass characterClass;
        const char* expected;
        bool changed;
    };
    // Only the ends are touched: the 2 in "1a2b3" and the dash in "--a-b!" stay. If everything
    // matches, as in "123", the two ends meet and the text becomes empty. The result is true only
    // if something was cut.
    const Case cases[] = {
        { "  x y  ", kWhiteSpace, "x y", true },
        { "x", kWhiteSpace, "x", false },
        { "   ", kWhiteSpace, "", true },
        { "\t\n\v\f\rx\r\n", kWhiteSpace, "x", true },
        { "x  ", kWhiteSpace, "x", true },
        { "\x1Cx", kWhiteSpace, "\x1Cx", false }, // not in the C library's class
        { "--a-b!", kNonAlphanumeric, "a-b", true },
        { "(42)", kNonAlphanumeric, "42", true },
        { "1a2b3", kNonLetter, "a2b", true },
        { "123", kNonLetter, "", true },
        { "", kWhiteSpace, "", false },
        { " x ", kUnknown, " x ", false },
    };
    for (const Case& c : cases) {
        for (const bool wide : { false, true }) {
            String string = stringOf(c.text, wide);
            EXPECT_EQ(string.trim(c.characterClass), c.changed) << '"' << c.text << "\" " << widthName(wide);
            EXPECT_EQ(asciiOf(string), c.expected) << '"' << c.text << "\" " << widthName(wide);
            EXPECT_EQ(string.isWide(), wide);
            expectTerminated(string);
        }
    }
}

TEST(StringTrim, RemoveClassEverywhere)
{
    struct Case {
        const char* text;
        CharacterClass characterClass;
        const char* expected;
    };
    const Case cases[] = {
        { "a1-b2", kNonLetter, "ab" },
        { " a 1\tb\n", kWhiteSpace, "a1b" },
        { "a-1_b!", kNonAlphanumeric, "a1b" },
        { "---", kNonAlphanumeric, "" },
        { "abc", kWhiteSpace, "abc" },
        { "a b", kUnknown, "a b" },
        { "", kNonLetter, "" },
    };
    for (const Case& c : cases) {
        for (const bool wide : { false, true }) {
            String string = stringOf(c.text, wide);
            string.removeClass(c.characterClass);
            EXPECT_EQ(asciiOf(string), c.expected) << '"' << c.text << "\" " << widthName(wide);
            expectTerminated(string);
        }
    }
}

TEST(StringTrim, SixteenBitClassesAreUnicode)
{
    // The ideographic space and the em space at the front are cut.
    String spaces(u"\u3000\u2003x\u00A0");
    EXPECT_TRUE(spaces.trim(kWhiteSpace));
    EXPECT_EQ(wideOf(spaces), u"x\u00A0") << "a no-break space is not white space";

    // A letter outside the basic plane is one character: kept or removed whole.
    String math(u"-\U0001D400\u0663!");
    // The digit U+0663 is alphanumeric, so this trim stops before it. It goes in the next step,
    // where just letters may stay.
    EXPECT_TRUE(math.trim(kNonAlphanumeric));
    EXPECT_EQ(wideOf(math), u"\U0001D400\u0663");
    math.removeClass(kNonLetter);
    EXPECT_EQ(wideOf(math), u"\U0001D400") << "an Arabic-Indic digit is no letter";

    String trailing(u"\u00E9\U0001D400 ");
    // Coming from the end, the trim meets the second half of the pair first. Judged alone it is no
    // letter, and the character would be cut in two.
    EXPECT_TRUE(trailing.trim(kNonLetter));
    EXPECT_EQ(wideOf(trailing), u"\u00E9\U0001D400");

    String loneHalf(u"a\xD835");
    loneHalf.removeClass(kNonLetter);
    EXPECT_EQ(wideOf(loneHalf), u"a") << "a lone surrogate is no letter";
}

TEST(StringTrim, EightBitBytesAboveAsciiAreTheirCodePoints)
{
    // Read as code points of the same value: 0xE9 is é (a letter), 0xA0 a no-break space, 0x85 a
    // control.
    String text("\xA0\xE9t\xE9\x85");
    // The system code page plays no part here, unlike in conversions, where é is the byte 8E. The
    // first and last bytes go, and the E9 at either end stops the trim.
    EXPECT_TRUE(text.trim(kNonLetter));
    EXPECT_EQ(narrowOf(text), "\xE9t\xE9");
    String spaced("a\xA0 b");
    // The plain space goes and the no-break space stays, as in 16-bit text.
    spaced.removeClass(kWhiteSpace);
    EXPECT_EQ(narrowOf(spaced),
        "a\xA0"
        "b");
}
