/*
 * Pins forward and backward search for texts and single characters, counting, and containment.
 * ASCII cases go through forEachWidth or a pair of views with the same content, so the answer must
 * not depend on width. Cases with other characters depend on the system code page, which is taken
 * to be Mac Roman until a SystemCodePageScope selects Shift JIS. A search for something that
 * cannot be converted ends in -1 or false.
 */
#include "core/text/ConstString.h"

#include "core/text/String.h"
#include "tests/core/BothWidths.h"
#include "tests/core/SystemCodePageScope.h"

#include <gtest/gtest.h>

namespace {

constexpr CaseMode kSensitive = CaseMode::Sensitive;
constexpr CaseMode kInsensitive = CaseMode::Insensitive;

} // namespace

TEST(ConstStringSearch, FindNextText)
{
    struct Case {
        const char* text;
        const char* other;
        std::int32_t start, count;
        CaseMode mode;
        // The last index at which a match may begin, or -1 for no limit. The match itself may run
        // past it.
        std::int32_t endIndex, expected;
    };
    // "aaab" checks that a failed attempt resumes one character later: "aab" fails at 0 on its
    // third character, and the match at 1 overlaps that attempt. A negative start counts as 0, and
    // an empty search text is not found.
    const Case cases[] = {
        { "xxab", "ab", 0, -1, kSensitive, -1, 2 },
        { "xxab", "ab", 0, -1, kSensitive, 1, -1 }, // the end index limits where a match begins
        { "xxab", "ab", 0, -1, kSensitive, 2, 2 },
        { "xxab", "ab", 3, -1, kSensitive, -1, -1 },
        { "xxab", "ab", -5, -1, kSensitive, -1, 2 },
        { "xxab", "abc", 0, -1, kSensitive, -1, -1 },
        { "xxab", "abc", 0, 2, kSensitive, -1, 2 }, // only the first count characters are looked for
        { "xxab", "ab", 0, 0, kSensitive, -1, -1 },
        { "xxab", "", 0, -1, kSensitive, -1, -1 },
        { "", "a", 0, -1, kSensitive, -1, -1 },
        { "xxAB", "ab", 0, -1, kSensitive, -1, -1 },
        { "xxAB", "ab", 0, -1, kInsensitive, -1, 2 },
        { "abab", "ab", 1, -1, kSensitive, -1, 2 },
        { "aaab", "aab", 0, -1, kSensitive, -1, 1 },
        { "abc", "bc", 0, -1, kInsensitive, 5, 1 },
    };
    for (const Case& c : cases) {
        forEachWidth(c.text, c.other, [&](const ConstString& text, const ConstString& other, const char* widths) {
            EXPECT_EQ(text.findNext(c.start, other, c.count, c.mode, c.endIndex), c.expected)
                << c.text << " / " << c.other << " from " << c.start << " end " << c.endIndex << " " << widths;
        });
    }
}

TEST(ConstStringSearch, FindPrevText)
{
    struct Case {
        const char* text;
        const char* other;
        // The start is the last index where a match may begin. From 2 the match at 3 is out of
        // reach and the one at 0 is found, while -1 and 99 both search from the end.
        std::int32_t start, count;
        CaseMode mode;
        std::int32_t expected;
    };
    const Case cases[] = {
        { "abxab", "ab", -1, -1, kSensitive, 3 },
        { "abxab", "ab", 2, -1, kSensitive, 0 },
        { "abxab", "ab", 3, -1, kSensitive, 3 },
        { "abxab", "ab", 99, -1, kSensitive, 3 },
        { "abxab", "AB", -1, -1, kInsensitive, 3 },
        { "abxab", "abx", -1, -1, kSensitive, 0 },
        { "abxab", "abz", -1, 2, kSensitive, 3 },
        { "abxab", "zz", -1, -1, kSensitive, -1 },
        { "", "a", -1, -1, kSensitive, -1 },
    };
    for (const Case& c : cases) {
        forEachWidth(c.text, c.other, [&](const ConstString& text, const ConstString& other, const char* widths) {
            EXPECT_EQ(text.findPrev(c.start, other, c.count, c.mode), c.expected)
                << c.text << " / " << c.other << " from " << c.start << " " << widths;
        });
    }
}

TEST(ConstStringSearch, FindCharacters)
{
    const ConstString narrow("banana");
    const ConstString wide(u"banana");
    for (const ConstString* text : { &narrow, &wide }) {
        EXPECT_EQ(text->findNext(0, 'n'), 2);
        EXPECT_EQ(text->findNext(3, u'n'), 4);
        EXPECT_EQ(text->findNext(0, 'N'), -1);
        EXPECT_EQ(text->findNext(0, 'N', kInsensitive), 2);
        // The last argument is the end index: the first 'n' is at 2, beyond 1, so nothing is
        // found.
        EXPECT_EQ(text->findNext(0, 'n', kSensitive, 1), -1);
        EXPECT_EQ(text->findNext(-3, 'b'), 0);
        EXPECT_EQ(text->findPrev(-1, 'a'), 5);
        EXPECT_EQ(text->findPrev(4, 'a'), 3);
        EXPECT_EQ(text->findPrev(-1, 'B', kInsensitive), 0);
        EXPECT_EQ(text->countOccurrences('a'), 3);
        // The second argument is the index to start from. The letter stands at 1, 3 and 5, and two
        // of these are at or after 2.
        EXPECT_EQ(text->countOccurrences(u'a', 2), 2);
        EXPECT_EQ(text->countOccurrences('A', 0, kInsensitive), 3);
        EXPECT_EQ(text->countOccurrences('z'), 0);
    }
    // From the end the terminator is examined first; a 0 of the other width has no converted form.
    EXPECT_EQ(narrow.findPrev(-1, '\0'), 6);
    // 6 is the length of "banana", the position of the terminator.
    EXPECT_EQ(wide.findPrev(-1, u'\0'), 6);
    EXPECT_EQ(wide.findPrev(-1, '\0'), -1);
    EXPECT_EQ(narrow.findPrev(-1, u'\0'), -1);
    // A default view has no buffer and so no terminator to find.
    EXPECT_EQ(ConstString().findPrev(-1, '\0'), -1);
}

TEST(ConstStringSearch, CharactersOfTheOtherWidthUseTheSystemCodePage)
{
    const ConstString narrow("caf\x8E caf\x8E"); // Mac Roman é
    const ConstString wide(u"caf\u00E9 CAF\u00C9");
    EXPECT_EQ(narrow.findNext(0, u'\u00E9'), 3);
    EXPECT_EQ(narrow.countOccurrences(u'\u00E9'), 2);
    EXPECT_EQ(wide.findNext(0, '\x8E'), 3);
    EXPECT_EQ(wide.countOccurrences('\x8E', 0, kInsensitive), 2);
    EXPECT_EQ(wide.findPrev(-1, u'\u00E9', kInsensitive), 8);
    // U+65E5 turns into '?' in Mac Roman, and this text has none; the next check has one at index
    // 1 and finds it.
    EXPECT_EQ(narrow.findNext(0, u'\u65E5'), -1);
    EXPECT_EQ(ConstString("a?b").findNext(0, u'\u65E5'), 1) << "a character Mac Roman cannot show reads as '?'";

    SystemCodePageScope japanese(SystemCodePage::ShiftJisX0213);
    EXPECT_EQ(wide.findNext(0, '\x93'), -1) << "a lone lead byte cannot be converted";
    // -1 tells a character that cannot be converted from one that merely does not occur, which
    // gives 0.
    EXPECT_EQ(wide.countOccurrences('\x93'), -1);
    EXPECT_EQ(ConstString(u"\u65E5\u672C\u8A9E").findNext(0, ConstString("\x96\x7B")), 1);
    // The index counts characters of the converted text, not bytes: the match starts at byte 2 but
    // is reported as 1. Don't use such an index on the 8-bit buffer.
    EXPECT_EQ(ConstString("\x93\xFA\x96\x7B").findNext(0, ConstString(u"\u672C")), 1);
    // One bad byte spoils the whole search text; the 'b' before it is not looked for on its own.
    EXPECT_EQ(ConstString(u"abc").findNext(0, ConstString("b\x93")), -1);
    EXPECT_FALSE(ConstString(u"abc").contains(ConstString("\x93")));
}

TEST(ConstStringSearch, ContainsAndWideCaseFolding)
{
    EXPECT_TRUE(ConstString("Hello World").contains("o W"));
    EXPECT_FALSE(ConstString("Hello World").contains("o w"));
    EXPECT_TRUE(ConstString("Hello World").contains("O W", kInsensitive));
    EXPECT_FALSE(ConstString("Hello").contains(""));
    EXPECT_TRUE(ConstString(u"\u00DCber \u00C4rger").contains(u"\u00E4RGER", kInsensitive));
    // Capital and small sigma fold to the same character, so both capitals match: the forward
    // search stops at 1 and the backward one at 2.
    EXPECT_EQ(ConstString(u"x\u03A3\u03A3").findNext(0, ConstString(u"\u03C3"), -1, kInsensitive), 1);
    EXPECT_EQ(ConstString(u"x\u03A3\u03A3").findPrev(-1, ConstString(u"\u03C3"), -1, kInsensitive), 2);
}

TEST(ConstStringSearch, OperandsAreNeverConverted)
{
    String narrow("caf\x8E");
    String wide(u"\u00E9");
    EXPECT_EQ(narrow.findNext(0, wide), 3);
    // The text is one unit long and the search text has four characters, so there is no place for
    // a match.
    EXPECT_EQ(wide.findPrev(-1, narrow), -1);
    EXPECT_EQ(narrow.countOccurrences(u'\u00E9'), 1);
    EXPECT_FALSE(narrow.isWide());
    EXPECT_TRUE(wide.isWide());
}
