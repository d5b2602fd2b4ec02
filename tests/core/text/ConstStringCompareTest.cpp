/*
 * Pins how two texts are ordered and matched: by unit, by natural number order, by prefix or
 * suffix, and by first difference. The tables hold ASCII pairs and send each through forEachWidth,
 * so one row covers several width combinations. Cases whose answer depends on the code page stand
 * outside the tables and rely on Mac Roman being the system code page, except where a
 * SystemCodePageScope switches to Shift JIS until its test ends.
 */
#include "core/text/ConstString.h"

#include "core/text/String.h"
#include "tests/core/BothWidths.h"
#include "tests/core/SystemCodePageScope.h"

#include <gtest/gtest.h>

namespace {

// Reduces a comparison result to -1, 0 or 1, so that a table row states the order without fixing
// the size of the difference: for -2 it gives 0 - 1 = -1.
int signOf(std::int32_t value)
{
    return (value > 0) - (value < 0);
}

// One comparison case, run with every combination of widths of the two texts (ASCII texts only,
// so the widths do not change the answer).
struct CompareCase {
    const char* left;
    const char* right;
    // Limits the comparison to this many leading characters; -1 sets no limit. With 2, "abc" and
    // "abd" are equal because the third character is not reached.
    std::int32_t count;
    CaseMode mode;
    int expectedSign;
};

constexpr CaseMode kSensitive = CaseMode::Sensitive;
constexpr CaseMode kInsensitive = CaseMode::Insensitive;

} // namespace

TEST(ConstStringCompare, OrdinalAndCaseInsensitiveInEveryWidth)
{
    const CompareCase cases[] = {
        { "", "", -1, kSensitive, 0 },
        { "", "a", -1, kSensitive, -1 },
        { "a", "", -1, kSensitive, 1 },
        { "abc", "abd", 0, kSensitive, 0 }, // count 0 compares nothing
        { "abc", "abc", -1, kSensitive, 0 },
        { "abc", "abd", -1, kSensitive, -1 },
        { "abd", "abc", -1, kSensitive, 1 },
        { "ab", "abc", -1, kSensitive, -1 }, // the text that ends first sorts first
        { "abc", "ab", -1, kSensitive, 1 },
        { "abc", "abd", 2, kSensitive, 0 },
        { "abc", "ab", 2, kSensitive, 0 },
        { "abc", "ABC", -1, kSensitive, 1 },
        { "abc", "ABD", -1, kInsensitive, -1 },
        { "abc", "ABC", -1, kInsensitive, 0 },
        { "abcX", "ABCY", 3, kInsensitive, 0 },
        { "Zebra", "apple", -1, kInsensitive, 1 },
    };
    for (const CompareCase& c : cases) {
        forEachWidth(c.left, c.right, [&](const ConstString& left, const ConstString& right, const char* widths) {
            EXPECT_EQ(signOf(left.compare(right, c.count, c.mode)), c.expectedSign)
                << '"' << c.left << "\" vs \"" << c.right << "\" count " << c.count << " widths " << widths;
        });
    }
}

TEST(ConstStringCompare, CaseSensitiveResultIsTheDifferenceOfTheFirstUnits)
{
    // The result is the plain difference of the first units that differ, here 99 - 101 = -2. A
    // text that has ended supplies its terminator, so "ab" against a third unit of 0x65E5 gives 0
    // - 0x65E5.
    EXPECT_EQ(ConstString("abc").compare("abe"), 'c' - 'e');
    EXPECT_EQ(ConstString(u"ab\u00E9").compare(u"ab\u00E8"), 1);
    EXPECT_EQ(ConstString(u"ab").compare(u"ab\u65E5"), -0x65E5);
    EXPECT_GT(ConstString("\xE9").compare("a"), 0) << "bytes compare as unsigned values";
}

TEST(ConstStringCompare, MixedWidthsWidenTheNarrowSideWithTheSystemCodePage)
{
    EXPECT_EQ(ConstString("a").compare(u"a"), 0);
    EXPECT_EQ(ConstString("caf\x8E").compare(u"caf\u00E9"), 0); // Mac Roman 0x8E is é
    EXPECT_EQ(ConstString(u"CAF\u00C9").compare("caf\x8E", kInsensitive), 0);
    // Full folding turns the single unit U+00DF into "ss", so one unit matches two. In the next
    // check 0xA7 is the same letter in Mac Roman, but both operands are 8-bit and it stays as it
    // is.
    EXPECT_EQ(ConstString(u"\u00DF").compare(u"SS", kInsensitive), 0) << "16-bit text folds fully";
    EXPECT_NE(ConstString("\xA7").compare("SS", kInsensitive), 0) << "8-bit text folds A-Z only";

    // In Shift JIS 0x93 is the first byte of a two-byte character, so alone it has no 16-bit form.
    // The -1 and 1 below are therefore fixed answers that depend on which side is wide, not
    // differences of units.
    SystemCodePageScope japanese(SystemCodePage::ShiftJisX0213);
    // Text that is not valid in the system code page: the 16-bit side sorts first.
    EXPECT_EQ(ConstString(u"a").compare("\x93"), -1);
    EXPECT_EQ(ConstString("\x93").compare(u"a"), 1);
    // With its second byte 0xFA present, the pair converts to U+65E5 and the comparison works as
    // usual.
    EXPECT_EQ(ConstString("\x93\xFA").compare(u"\u65E5"), 0);
}

TEST(ConstStringCompare, CompareAtStartsAtTheIndex)
{
    EXPECT_EQ(ConstString("xxabc").compareAt(2, "abc"), 0);
    // The count of 2 stops the comparison after "ab", before 'c' could meet 'X'.
    EXPECT_EQ(ConstString("xxabc").compareAt(2, "ABX", 2, kInsensitive), 0);
    EXPECT_EQ(ConstString("xxabc").compareAt(5, "a"), -1) << "an index past the end sorts first";
    EXPECT_EQ(ConstString(u"xx\u00E9").compareAt(2, "\x8E"), 0);
    EXPECT_EQ(ConstString("xx\x8E").compareAt(2, u"\u00E9"), 0);
    EXPECT_GT(ConstString("xxb").compareAt(2, u"a"), 0);
}

TEST(ConstStringCompare, NaturalOrder)
{
    struct Case {
        const char* left;
        const char* right;
        CaseMode mode;
        int expectedSign;
    };
    // Runs of digits compare by their value: "file9" sorts before "file10" since 9 < 10, although
    // the character '9' is greater than '1'. Leading zeros matter only when the values are equal,
    // which keeps "a01" and "a1" distinct.
    const Case cases[] = {
        { "file9", "file10", kSensitive, -1 },
        { "file10", "file9", kSensitive, 1 },
        { "file10", "file10", kSensitive, 0 },
        { "a01", "a1", kSensitive, 1 }, // equal numbers: more leading zeros sort after
        { "a1", "a01", kSensitive, -1 },
        { "a0", "a00", kSensitive, -1 },
        { "x2y10", "x2y9", kSensitive, 1 },
        { "x12a", "x12b", kSensitive, -1 },
        { "123456789012345678901234567890", "123456789012345678901234567891", kSensitive, -1 }, // no overflow
        { "B", "b", kInsensitive, 0 },
        { "B", "b", kSensitive, -1 },
        { "Track 2", "track 10", kInsensitive, -1 },
        { "abc", "ab", kSensitive, 1 },
        { "ab", "abc", kSensitive, -1 },
        { "", "", kSensitive, 0 },
        { "", "a", kSensitive, -1 },
        { "a", "", kSensitive, 1 },
    };
    for (const Case& c : cases) {
        forEachWidth(c.left, c.right, [&](const ConstString& left, const ConstString& right, const char* widths) {
            EXPECT_EQ(signOf(left.compareNatural(right, c.mode)), c.expectedSign)
                << '"' << c.left << "\" vs \"" << c.right << "\" widths " << widths;
        });
    }
    EXPECT_LT(ConstString(u"\u00E9").compareNatural(u"\u00F3", kInsensitive), 0);
    EXPECT_GT(ConstString(u"\u0662").compareNatural(u"\u0661"), 0) << "non-ASCII digits compare as characters";
}

TEST(ConstStringCompare, NaturalOrderTreatsUnconvertibleTextAsEmpty)
{
    SystemCodePageScope japanese(SystemCodePage::ShiftJisX0213);
    // The unconvertible side counts as an empty text, which sorts before "a". This is the reverse
    // of compare, where the same operands give 1.
    EXPECT_EQ(ConstString("\x93").compareNatural(u"a"), -1);
    EXPECT_EQ(ConstString(u"a").compareNatural("\x93"), 1);
}

TEST(ConstStringCompare, PrefixesAndSuffixes)
{
    struct Case {
        const char* text;
        const char* part;
        CaseMode mode;
        bool starts, ends;
    };
    // An empty part matches an empty text but not "abc", so callers cannot rely on the usual rule
    // that every text starts with the empty one.
    const Case cases[] = {
        { "abc", "", kSensitive, false, false },
        { "", "", kSensitive, true, true },
        { "", "a", kSensitive, false, false },
        { "abc", "ab", kSensitive, true, false },
        { "abc", "bc", kSensitive, false, true },
        { "abc", "abc", kSensitive, true, true },
        { "abc", "abcd", kSensitive, false, false },
        { "abc", "AB", kSensitive, false, false },
        { "abc", "AB", kInsensitive, true, false },
        { "abc", "BC", kInsensitive, false, true },
    };
    for (const Case& c : cases) {
        forEachWidth(c.text, c.part, [&](const ConstString& text, const ConstString& part, const char* widths) {
            EXPECT_EQ(text.startsWith(part, c.mode), c.starts) << c.text << " / " << c.part << " " << widths;
            EXPECT_EQ(text.endsWith(part, c.mode), c.ends) << c.text << " / " << c.part << " " << widths;
        });
    }
    EXPECT_TRUE(ConstString(u"caf\u00E9").endsWith("\x8E"));
    EXPECT_TRUE(ConstString(u"\u00C9cole").startsWith(u"\u00E9", kInsensitive));
}

TEST(ConstStringCompare, FirstDifference)
{
    struct Case {
        const char* left;
        const char* right;
        CaseMode mode;
        std::int32_t expected;
    };
    // The expected value is the index of the first differing character, or -1 when the texts are
    // equal.
    const Case cases[] = {
        { "abc", "abd", kSensitive, 2 },
        { "ab", "abc", kSensitive, 2 }, // the terminator counts as a character
        { "abc", "ab", kSensitive, 2 },
        { "abc", "abc", kSensitive, -1 },
        { "", "", kSensitive, -1 },
        { "", "x", kSensitive, 0 },
        { "aBc", "AbD", kInsensitive, 2 },
        { "aBc", "AbC", kInsensitive, -1 },
    };
    for (const Case& c : cases) {
        forEachWidth(c.left, c.right, [&](const ConstString& left, const ConstString& right, const char* widths) {
            EXPECT_EQ(left.findFirstDifference(right, c.mode), c.expected)
                << c.left << " / " << c.right << " " << widths;
        });
    }
    // The first two positions are equal once case is folded; at index 2 the letters differ by
    // their accent, which folding keeps.
    EXPECT_EQ(ConstString(u"\u00C9t\u00E9").findFirstDifference(u"\u00E9T\u00C8", kInsensitive), 2);
}

TEST(ConstStringCompare, OperandsAreNeverConverted)
{
    String narrow("caf\x8E");
    String wide(u"caf\u00E9");
    EXPECT_EQ(narrow.compare(wide), 0);
    EXPECT_EQ(wide.compareNatural(narrow), 0);
    EXPECT_TRUE(wide.startsWith(narrow));
    EXPECT_EQ(narrow.findFirstDifference(wide), -1);
    // The width checks come after the mixed-width calls because they prove that those calls left
    // both operands in their own width.
    EXPECT_FALSE(narrow.isWide());
    EXPECT_TRUE(wide.isWide());
}
