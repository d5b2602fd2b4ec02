/*
 * Checks replacing and removing inside a String, by whole text and by sets of single characters.
 * The tabled tests cross the width of the string with the width of the operands, since each mix
 * takes its own conversion before anything can be compared. Further tests cover what the tables
 * cannot show: characters the code page has no byte for, null operands, and Shift-JIS text, where
 * byte positions and 16-bit positions differ.
 */
#include "core/text/String.h"

#include "tests/core/StringContents.h"
#include "tests/core/SystemCodePageScope.h"

#include <gtest/gtest.h>

#include <string>

using namespace TestSupport;

namespace {

// Runs the replacement with 8-bit and with 16-bit operands on a string of the given width.
struct ReplaceResult {
    std::string text;
    std::int32_t count;
    // The width after the call, which may differ from the width the string was built with.
    bool wide;
};

// Builds a new string for each call, so no run sees the result of another. The widened operands
// are temporaries that live until the call has returned, which is long enough for their c_str
// pointers.
ReplaceResult replaceIn(
    const char* text, bool wideString, const char* search, const char* replacement, bool all, bool wideOperands)
{
    String string = stringOf(text, wideString);
    const std::int32_t count = wideOperands
        ? string.replaceText(widened(search).c_str(), widened(replacement).c_str(), all)
        : string.replaceText(search, replacement, all);
    expectTerminated(string);
    return { asciiOf(string), count, string.isWide() };
}

} // namespace

TEST(StringReplace, ReplaceText)
{
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        bool all;
        const char* expected;
        std::int32_t count;
    };
    // The search goes on behind the inserted text. In "aaaa" the pair "aa" is found at 0 and 2,
    // which gives "aa" and a count of 2; searching the result again would shrink it to "a". An
    // empty search text matches nothing, while an empty replacement deletes.
    const Case cases[] = {
        { "aaa", "a", "aa", true, "aaaaaa", 3 }, // the inserted text is not searched again
        { "aaa", "a", "aa", false, "aaaa", 1 },
        { "abcabc", "bc", "X", true, "aXaX", 2 },
        { "abcabc", "abc", "", true, "", 2 },
        { "abab", "ab", "ba", true, "baba", 2 },
        { "aaaa", "aa", "a", true, "aa", 2 },
        { "abc", "x", "y", true, "abc", 0 },
        { "abc", "", "y", true, "abc", 0 },
        { "", "a", "b", true, "", 0 },
        { "x.y.z", ".", "::", true, "x::y::z", 2 },
    };
    for (const Case& c : cases) {
        for (const bool wideString : { false, true }) {
            for (const bool wideOperands : { false, true }) {
                const ReplaceResult result
                    = replaceIn(c.text, wideString, c.search, c.replacement, c.all, wideOperands);
                EXPECT_EQ(result.text, c.expected)
                    << c.text << " in " << widthName(wideString) << ", operands " << widthName(wideOperands);
                EXPECT_EQ(result.count, c.count) << c.text;
            }
        }
    }
}

// A match decides whether the width changes: 16-bit operands widen an 8-bit string when something
// is replaced, and leave it alone when nothing is found.
TEST(StringReplace, ReplaceTextWidths)
{
    EXPECT_FALSE(replaceIn("abc", false, "x", "y", true, true).wide) << "no match leaves an 8-bit string 8-bit";
    EXPECT_TRUE(replaceIn("abc", false, "b", "y", true, true).wide) << "16-bit text widens the string";
    EXPECT_TRUE(replaceIn("abc", true, "b", "y", true, false).wide) << "8-bit text joins a 16-bit string widened";

    String narrow("Gr\x9F\xA7"
                  "e"); // "Grüße" in Mac Roman
    // The search for ü has to match the Mac Roman byte 9F. The rest of the text is widened along
    // with the replacement, so byte A7 comes out as U+00DF.
    EXPECT_EQ(narrow.replaceText(u"\u00FC", u"ue", true), 1);
    EXPECT_EQ(wideOf(narrow), u"Grue\u00DFe");

    String none("abc");
    // A bare nullptr would fit both the 8-bit and the 16-bit overload, hence the casts. A null
    // replacement is not the same as an empty one: "a" does occur in the text, yet nothing is
    // removed and the count is 0.
    EXPECT_EQ(none.replaceText(static_cast<const char*>(nullptr), "x", true), 0);
    EXPECT_EQ(none.replaceText("a", static_cast<const char*>(nullptr), true), 0);
    EXPECT_EQ(narrowOf(none), "abc");
}

TEST(StringReplace, MultiByteCodePageKeepsPositions)
{
    SystemCodePageScope japanese(SystemCodePage::ShiftJisX0213);
    // "日本語" in Shift-JIS: two bytes per character, one unit each once widened.
    String text("\x93\xFA\x96\x7B\x8C\xEA");
    // The match starts at byte 4 of the 8-bit text but at unit 2 of the widened one. A position
    // found in one form must not be used in the other.
    EXPECT_EQ(text.replaceText(u"\u8A9E", u"x", true), 1);
    EXPECT_EQ(wideOf(text), u"\u65E5\u672Cx");

    String wide(u"\u65E5\u672C\u8A9E\u672C");
    // The two bytes 96 7B widen to the single unit U+672C, which is found at positions 1 and 3.
    EXPECT_EQ(wide.replaceText("\x96\x7B", "-", true), 2);
    EXPECT_EQ(wideOf(wide), u"\u65E5-\u8A9E-");

    String narrow("\x93\xFA\x96\x7B\x8C\xEA");
    // Removing does not widen the string as replacing does. The 16-bit text is matched as the
    // bytes 96 7B, and both of them go.
    EXPECT_TRUE(narrow.removeAll(ConstString(u"\u672C"), true));
    EXPECT_EQ(narrowOf(narrow), "\x93\xFA\x8C\xEA");
}

TEST(StringReplace, ReplaceChars)
{
    struct Case {
        const char* text;
        const char* set;
        char replacement;
        const char* expected;
        bool changed;
    };
    // Each character of the set is looked up by itself, and the result tells whether the text
    // became different: replacing "a" by "a" finds three matches and still returns false.
    const Case cases[] = {
        { "a/b:c", "/:", 0, "a b c", true }, // 0 means a space
        { "a/b:c", "/:", '_', "a_b_c", true },
        { "abc", "xyz", '_', "abc", false },
        { "aaa", "a", 'a', "aaa", false }, // nothing changed
        { "abc", "", '_', "abc", false },
        { "", "a", '_', "", false },
    };
    for (const Case& c : cases) {
        for (const bool wideString : { false, true }) {
            for (const bool wideSet : { false, true }) {
                String string = stringOf(c.text, wideString);
                const bool changed = wideSet
                    ? string.replaceChars(widened(c.set).c_str(), char16_t(static_cast<unsigned char>(c.replacement)))
                    : string.replaceChars(c.set, c.replacement);
                EXPECT_EQ(asciiOf(string), c.expected)
                    << c.text << " in " << widthName(wideString) << ", set " << widthName(wideSet);
                EXPECT_EQ(changed, c.changed) << c.text;
                EXPECT_EQ(string.isWide(), wideString) << "the string keeps its width";
            }
        }
    }
}

TEST(StringReplace, ReplaceCharsAcrossWidths)
{
    // A 16-bit set on 8-bit text: characters the code page cannot show match nothing, so the
    // '?' they would turn into is left alone; a set of several characters applies in full.
    String narrow("a/b?c:");
    EXPECT_TRUE(narrow.replaceChars(u"/\u65E5:", u'-'));
    EXPECT_EQ(narrowOf(narrow), "a-b?c-");
    EXPECT_FALSE(narrow.replaceChars(u"-", u'\u65E5')) << "the replacement must fit the 8-bit string";
    EXPECT_EQ(narrowOf(narrow), "a-b?c-");

    String wide(u"\u00FC/x");
    // The set is widened first, so 9F matches U+00FC. Both it and the slash become u, and the x
    // stays.
    EXPECT_TRUE(wide.replaceChars("\x9F/", 'u')); // ü in Mac Roman
    EXPECT_EQ(wideOf(wide), u"uux");

    String japaneseText(u"\u65E5/");
    // Zero stands for a space in the 16-bit form too. The slash is not in the set and stays.
    EXPECT_TRUE(japaneseText.replaceChars(u"\u65E5", 0));
    EXPECT_EQ(wideOf(japaneseText), u" /");
}

TEST(StringReplace, RemoveAll)
{
    struct Case {
        const char* text;
        const char* remove;
        bool all;
        const char* expected;
        bool removed;
    };
    // Unlike replaceText, removeAll also finds matches that a removal creates: "xaabby" becomes
    // "xabby" without its inner "ab", that is "xaby", and then "xy". With all set to false it
    // stops after the first match.
    const Case cases[] = {
        { "abcabc", "b", true, "acac", true },
        { "abcabc", "b", false, "acabc", true },
        { "aabb", "ab", true, "", true }, // removing one occurrence joins the next
        { "xaabby", "ab", true, "xy", true },
        { "abc", "abc", true, "", true },
        { "abc", "q", true, "abc", false },
        { "abc", "", true, "abc", false },
        { "", "a", true, "", false },
    };
    for (const Case& c : cases) {
        for (const bool wideString : { false, true }) {
            for (const bool wideText : { false, true }) {
                String string = stringOf(c.text, wideString);
                const std::u16string wideRemove = widened(c.remove);
                const bool removed = wideText ? string.removeAll(ConstString(wideRemove.c_str()), c.all)
                                              : string.removeAll(ConstString(c.remove), c.all);
                EXPECT_EQ(asciiOf(string), c.expected)
                    << c.text << " in " << widthName(wideString) << ", text " << widthName(wideText);
                EXPECT_EQ(removed, c.removed) << c.text;
                expectTerminated(string);
            }
        }
    }

    // A lossy conversion of the search text would give '?', and that would wrongly match the
    // question mark at position 1.
    String question("a?b");
    EXPECT_FALSE(question.removeAll(ConstString(u"\u65E5"), true)) << "what Mac Roman cannot show is not there";
    EXPECT_EQ(narrowOf(question), "a?b");
}

TEST(StringReplace, RemoveChars)
{
    struct Case {
        const char* text;
        const char* set;
        const char* expected;
    };
    const Case cases[] = {
        { "a-b_c-", "-_", "abc" },
        { "abc", "xyz", "abc" },
        { "abc", "", "abc" },
        { "---", "-", "" },
        { "", "-", "" },
    };
    for (const Case& c : cases) {
        for (const bool wideString : { false, true }) {
            for (const bool wideSet : { false, true }) {
                String string = stringOf(c.text, wideString);
                // Here the result means success, not change: it is true even when the set matches
                // nothing or is empty.
                EXPECT_TRUE(wideSet ? string.removeChars(widened(c.set).c_str()) : string.removeChars(c.set));
                EXPECT_EQ(asciiOf(string), c.expected)
                    << c.text << " in " << widthName(wideString) << ", set " << widthName(wideSet);
                expectTerminated(string);
            }
        }
    }

    String narrow("a?b");
    EXPECT_TRUE(narrow.removeChars(u"\u65E5"));
    EXPECT_EQ(narrowOf(narrow), "a?b") << "a character Mac Roman cannot show does not remove '?'";
    EXPECT_TRUE(narrow.removeChars(static_cast<const char*>(nullptr)));

    SystemCodePageScope japanese(SystemCodePage::ShiftJisX0213);
    String wide(u"a\u65E5b");
    // 0x81 is a lead byte that needs a second byte. The set cannot be converted, so the call
    // reports failure and the text stays whole.
    EXPECT_FALSE(wide.removeChars("\x81")) << "half a Shift-JIS character cannot be widened";
    EXPECT_EQ(wideOf(wide), u"a\u65E5b");
}
