/*
 * Checks the core of String: construction, copying and moving, conversion between 8-bit and 16-bit
 * text, editing, and the exchange of buffers and platform strings. A string holds its text in one
 * width at a time, so many tests follow a call with isWide or with narrowOf and wideOf to pin down
 * which width it left behind. Other recurring themes are positions and counts out of range, source
 * text that lies in the string's own buffer, and who owns a buffer after it was handed over.
 */
#include "core/text/String.h"

#include "core/text/FString.h"
#include "platform/PlatformString.h"
#include "tests/core/StringContents.h"
#include "tests/core/SystemCodePageScope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using Platform::PlatformString;
using Platform::TextEncoding;

using TestSupport::expectTerminated;
using TestSupport::narrowOf;
using TestSupport::wideOf;

TEST(String, ConstructionCopiesInTheSourcesWidth)
{
    const String empty;
    EXPECT_TRUE(empty.isWide());
    EXPECT_EQ(empty.length(), 0);
    EXPECT_EQ(empty.rawBuffer(), nullptr);

    EXPECT_EQ(narrowOf(String("abcdef", 3)), "abc");
    EXPECT_EQ(narrowOf(String("abc", 10)), "abc") << "a terminated text is clipped to its own length";
    const char unterminated[] = { 'a', 0, 'b' };
    // The last argument says that the text has no terminator, so the length counts as given and
    // the zero byte in the middle is kept as one of three characters.
    EXPECT_EQ(narrowOf(String(unterminated, 3, false)), std::string_view(unterminated, 3));
    EXPECT_EQ(narrowOf(String("abc", -1, false)), "") << "an unterminated text needs a length";
    // Even a null text sets the width, which follows from the pointer's type. The cast picks the
    // constructor.
    EXPECT_FALSE(String(static_cast<const char*>(nullptr)).isWide());
    EXPECT_EQ(wideOf(String(u"\u65E5\u672C")), u"\u65E5\u672C");
    EXPECT_TRUE(String(static_cast<const char16_t*>(nullptr)).isWide());

    // The literals are split before the e because a hex escape swallows all hex digits that follow
    // it: \x9Fe would be read as one value.
    EXPECT_EQ(wideOf(String("Gr\xC3\xBC\xC3\x9F"
                            "e",
                  CodePage::UTF8)),
        u"Gr\u00FC\u00DFe");
    // C3 opens a two-byte sequence, and '(' cannot be its second byte.
    EXPECT_EQ(narrowOf(String("a\xC3(", CodePage::UTF8)), "a\xC3(") << "a failed conversion keeps the 8-bit copy";

    EXPECT_EQ(wideOf(String(ConstString(u"abcdef"), 2)), u"ab");
    EXPECT_EQ(narrowOf(String(ConstString("abcdef", 4))), "abcd") << "a view's length, not its terminator";
    EXPECT_TRUE(String(ConstString(u"")).isWide());
    EXPECT_EQ(wideOf(FString(u"name")), u"name");
}

TEST(String, CopyAndMoveKeepTextAndWidth)
{
    String original(u"\u65E5\u672C");
    String copy(original);
    EXPECT_EQ(wideOf(copy), u"\u65E5\u672C");
    EXPECT_NE(copy.rawBuffer(), original.rawBuffer());

    // The pointer is noted before the move. Finding the same one in the new string shows that the
    // buffer changed hands and was not copied.
    const void* buffer = original.rawBuffer();
    String moved(std::move(original));
    EXPECT_EQ(moved.rawBuffer(), buffer);
    EXPECT_EQ(original.rawBuffer(), nullptr);
    EXPECT_EQ(original.length(), 0);
    EXPECT_TRUE(original.isWide());

    String target("old");
    target = copy;
    EXPECT_EQ(wideOf(target), u"\u65E5\u672C");
    const String& alias = target;
    // On self-assignment, freeing the old buffer before copying would destroy the source.
    target = alias;
    EXPECT_EQ(wideOf(target), u"\u65E5\u672C");
    target = String("new");
    EXPECT_EQ(narrowOf(target), "new");
}

TEST(String, ReadingInTheOtherWidthConvertsInPlace)
{
    String text(u"Gr\u00FC\u00DFe");
    EXPECT_STREQ(text.text8(),
        "Gr\x9F\xA7"
        "e");
    EXPECT_FALSE(text.isWide());
    EXPECT_EQ(text.length(), 5);
    EXPECT_EQ(std::u16string_view(text.text16()), u"Gr\u00FC\u00DFe");
    EXPECT_TRUE(text.isWide());
    // Position 2 is the ü, asked for once as a Mac Roman byte and once as a 16-bit unit. A
    // position equal to the length gives 0.
    EXPECT_EQ(text.charAt8(2), '\x9F');
    EXPECT_EQ(text.charAt16(2), u'\u00FC');
    EXPECT_EQ(text.charAt16(5), 0);

    String empty;
    EXPECT_STREQ(empty.text8(), "");
    EXPECT_TRUE(empty.isWide()) << "empty strings are not converted";

    String japanese(u"\u65E5\u672C");
    // The conversion is done in place, so the two characters are gone from the string too, not
    // just from the returned text.
    EXPECT_STREQ(japanese.text8(), "??") << "characters Mac Roman cannot show are lost";

    {
        SystemCodePageScope japaneseSystem(SystemCodePage::ShiftJisX0213);
        String cut("ab\x93");
        // The conversion fails. The caller gets an empty text instead of a null pointer, and the
        // string keeps its 8-bit content.
        EXPECT_EQ(std::u16string_view(cut.text16()), u"") << "a lead byte without its trail byte";
        EXPECT_FALSE(cut.isWide());
    }
}

TEST(String, WidthConversionsWithCodePages)
{
    String text("Gr\x9F\xA7"
                "e"); // Mac Roman
    // 8-bit text can be recoded without a detour by the caller: its bytes are read in the system
    // code page, here Mac Roman, and written as UTF-8, so 9F becomes C3 BC.
    ASSERT_TRUE(text.convertTo8Bit(CodePage::UTF8));
    EXPECT_EQ(narrowOf(text),
        "Gr\xC3\xBC\xC3\x9F"
        "e");
    // The bytes are now UTF-8, and the caller has to name that code page for them to be read
    // correctly.
    ASSERT_TRUE(text.convertTo16Bit(CodePage::UTF8));
    EXPECT_EQ(wideOf(text), u"Gr\u00FC\u00DFe");
    ASSERT_TRUE(text.convertTo8Bit(CodePage::WindowsLatin1));
    EXPECT_EQ(narrowOf(text),
        "Gr\xFC\xDF"
        "e");
    // The bytes FC and DF come from the Windows conversion before. Asking for the system code page
    // does not turn them into 9F and A7.
    EXPECT_TRUE(text.convertTo8Bit(CodePage::System)) << "8-bit text stays as it is";
    EXPECT_EQ(narrowOf(text),
        "Gr\xFC\xDF"
        "e");

    // One character outside the basic plane: two units in 16-bit text, four bytes in UTF-8. The
    // surrogate pair has to be converted as a whole.
    String nonBmp(u"a\U0001F600");
    ASSERT_TRUE(nonBmp.convertTo8Bit(CodePage::UTF8));
    EXPECT_EQ(narrowOf(nonBmp), "a\xF0\x9F\x98\x80");
    ASSERT_TRUE(nonBmp.convertTo16Bit(CodePage::UTF8));
    EXPECT_EQ(wideOf(nonBmp), u"a\U0001F600");

    String invalid("a\xC3(");
    EXPECT_FALSE(invalid.convertTo16Bit(CodePage::UTF8));
    EXPECT_EQ(narrowOf(invalid), "a\xC3(");
    // These three bytes would encode U+D800, half of a surrogate pair, which UTF-8 does not allow.
    EXPECT_FALSE(invalid.fromUtf8("\xED\xA0\x80"));
    EXPECT_TRUE(invalid.fromUtf8("\xE6\x97\xA5"));
    EXPECT_EQ(wideOf(invalid), u"\u65E5");

    String emptyNarrow("");
    // An explicit conversion changes the width of an empty string, whereas reading an empty string
    // through text8 does not.
    EXPECT_TRUE(emptyNarrow.convertTo16Bit());
    EXPECT_TRUE(emptyNarrow.isWide());
    expectTerminated(emptyNarrow);
}

// UTF-8 texts of every length around the pieces the converter takes at a time come back whole and
// terminated in both widths; a lone surrogate becomes the loss byte.
TEST(String, Utf8ConversionsOfEveryLengthRoundTrip)
{
    // In UTF-8 these take one, two, three and four bytes, so every sequence length occurs.
    const std::u16string characters = u"a\u00E9\u65E5\U0001F600";
    for (int length = 1; length <= 40; ++length)
        for (const std::size_t first : { 0, 1, 2, 3 }) { // each character, the pair of U+1F600 whole
            // The leading x characters push the others along by one position per round, so each of
            // them falls on a different offset each time.
            std::u16string wide(std::size_t(length), u'x');
            // The string has five units, and the pair sits at 3 and 4. Starting at 4 would cut it
            // in half, so 3 is the last start.
            wide += characters.substr(first);
            String text(wide.c_str());
            ASSERT_TRUE(text.convertTo8Bit(CodePage::UTF8)) << length;
            expectTerminated(text);
            String back;
            ASSERT_TRUE(back.fromUtf8(text.text8())) << length;
            EXPECT_EQ(wideOf(back), wide) << length;
            expectTerminated(back);
        }
    // The split keeps c and d out of the hex escape. A lone half does not make the conversion
    // fail; it costs just that one character.
    String lone(u"ab\xDC00"
                u"cd");
    ASSERT_TRUE(lone.convertTo8Bit(CodePage::UTF8));
    EXPECT_EQ(narrowOf(lone), "ab?cd");
}

TEST(String, AppendWidensTheNarrowSide)
{
    String narrow("ab");
    narrow.append(u"\u65E5");
    EXPECT_EQ(wideOf(narrow), u"ab\u65E5");

    String wide(u"ab");
    // The 8-bit text is widened through Mac Roman, where 8E is é.
    wide.append("c\x8E");
    EXPECT_EQ(wideOf(wide), u"abc\u00E9");

    String fresh;
    fresh.append("xyz");
    EXPECT_EQ(narrowOf(fresh), "xyz") << "an empty string becomes a copy in the text's width";

    String counted("ab");
    // The count limits how much is taken: "cd" out of four characters, "gh" out of a view of
    // three. A count larger than the text, as with the empty one, adds nothing extra.
    counted.append("cdef", 2).append(ConstString("ghij", 3), 2).append("", 1);
    EXPECT_EQ(narrowOf(counted), "abcdgh");

    String self("abc");
    self.append(static_cast<const char*>(self.rawBuffer()));
    EXPECT_EQ(narrowOf(self), "abc") << "a string is not appended to itself";
    // The source is "bc" inside the string's own buffer. Growing the buffer may move it, and the
    // pointer would then lead to freed memory.
    self.append(static_cast<const char*>(self.rawBuffer()) + 1);
    EXPECT_EQ(narrowOf(self), "abcbc") << "a part of its own text is copied first";
    expectTerminated(self);
}

TEST(String, AppendingCharacters)
{
    String narrow("ab");
    // Counts of zero and below add nothing, so just c and three dashes arrive.
    narrow.append('c').append('-', 3).append('x', 0).append('y', -2);
    EXPECT_EQ(narrowOf(narrow), "abc---");
    narrow.append(u'\u00E9', 2);
    EXPECT_EQ(wideOf(narrow), u"abc---\u00E9\u00E9");
    narrow.append('\x8E', 2);
    EXPECT_EQ(wideOf(narrow), u"abc---\u00E9\u00E9\u00E9\u00E9");

    String zeros("a");
    zeros.append('\0', 2);
    EXPECT_EQ(zeros.length(), 3) << "zero bytes appended more than once are counted";

    String fresh;
    fresh.append('q');
    EXPECT_EQ(narrowOf(fresh), "q");
}

TEST(String, InsertReplaceAndRemove)
{
    struct Case {
        const char* start;
        std::int32_t index, removeCount;
        const char* text;
        std::int32_t count;
        const char* replaced;
    };
    // A removeCount of -1 reaches to the end and a count of -1 means the whole text. Too large a
    // removeCount is cut: from index 4 just two characters are left to remove. At index 6, the
    // end, there is nothing to remove, so nothing is inserted either and replace cannot be used to
    // append.
    const Case replaceCases[] = {
        { "abcdef", 1, 2, "XYZ", -1, "aXYZdef" },
        { "abcdef", 1, 2, "XYZ", 1, "aXdef" },
        { "abcdef", 2, -1, "Q", -1, "abQ" },
        { "abcdef", 4, 10, "", -1, "abcd" },
        { "abcdef", 0, 0, "XYZ", -1, "abcdef" }, // removing nothing inserts nothing either
        { "abcdef", 7, 1, "X", -1, "abcdef" },
        { "abcdef", 6, 1, "X", -1, "abcdef" },
    };
    for (const Case& c : replaceCases) {
        String text(c.start);
        text.replace(c.index, c.removeCount, c.text, c.count);
        EXPECT_EQ(narrowOf(text), c.replaced) << c.index << "," << c.removeCount << "," << c.text;
        expectTerminated(text);
    }

    String inserted("abc");
    // Step by step: "abcde", "_abcde", no change because 9 lies past the length of 6, then one x
    // at position 2. Inserting exactly at the end is allowed.
    inserted.insertAt(3, "de").insertAt(0, "_").insertAt(9, "never").insertAt(2, ConstString("xyz"), 1);
    EXPECT_EQ(narrowOf(inserted), "_axbcde");
    inserted.insertAt(1, u"\u65E5");
    EXPECT_EQ(wideOf(inserted), u"_\u65E5axbcde");
    inserted.replace(0, 1, "\x8E");
    EXPECT_EQ(wideOf(inserted), u"\u00E9\u65E5axbcde");

    struct RemoveCase {
        std::int32_t index, count;
        const char* left;
    };
    // The same rules as for replace: -1 reaches to the end, too large a count is cut, and index 6
    // or a count of 0 changes nothing.
    const RemoveCase removeCases[] = {
        { 2, -1, "ab" },
        { 2, 2, "abef" },
        { 0, 6, "" },
        { 4, 9, "abcd" },
        { 6, 1, "abcdef" },
        { 1, 0, "abcdef" },
    };
    for (const RemoveCase& c : removeCases) {
        String text("abcdef");
        text.remove(c.index, c.count);
        EXPECT_EQ(narrowOf(text), c.left) << c.index << "," << c.count;
        expectTerminated(text);
    }
}

TEST(String, EditsFromTheStringsOwnText)
{
    String text("abcdef");
    // Inserting at the front shifts the very characters that are being inserted, so they must be
    // saved first.
    text.insertAt(0, static_cast<const char*>(text.rawBuffer()) + 3);
    EXPECT_EQ(narrowOf(text), "defabcdef");
    // The source is the last "def", of which two characters are used. They take the place of the
    // first three.
    text.replace(0, 3, static_cast<const char*>(text.rawBuffer()) + 6, 2);
    EXPECT_EQ(narrowOf(text), "deabcdef");
    text.assign(static_cast<const char*>(text.rawBuffer()) + 2, 3);
    EXPECT_EQ(narrowOf(text), "abc");
    // A pointer to the start of the own buffer is taken as self-assignment, and the count of 1 is
    // ignored. The call above points into the middle and does cut the text.
    text.assign(static_cast<const char*>(text.rawBuffer()), 1);
    EXPECT_EQ(narrowOf(text), "abc") << "assigning the own buffer changes nothing";
    expectTerminated(text);
}

TEST(String, AssignReplacesTextAndWidth)
{
    String text(u"wide");
    text.assign("narrow");
    EXPECT_EQ(narrowOf(text), "narrow");
    text.assign(u"\u65E5", -1);
    EXPECT_EQ(wideOf(text), u"\u65E5");
    text.assign(ConstString("abcdef"), 2);
    EXPECT_EQ(narrowOf(text), "ab");
    text.assign('x', 3);
    EXPECT_EQ(narrowOf(text), "xxx");
    text.assign(u'\u00E9', 2);
    EXPECT_EQ(wideOf(text), u"\u00E9\u00E9");
    // The old buffer goes, but the width still follows the assigned text and becomes 8-bit.
    text.assign("", 0);
    EXPECT_EQ(text.rawBuffer(), nullptr) << "assigning nothing frees the buffer";
    EXPECT_FALSE(text.isWide());
}

TEST(String, SetCharAtExtendsWithSpacesAndCutsAtZero)
{
    String extended("ab");
    // Positions 2 to 4 did not exist and are filled with spaces.
    EXPECT_TRUE(extended.setCharAt(5, 'x'));
    EXPECT_EQ(narrowOf(extended), "ab   x");
    String cut("abc");
    EXPECT_TRUE(cut.setCharAt(1, '\0'));
    EXPECT_EQ(narrowOf(cut), "a");
    String padded("ab");
    // The text is first padded up to position 4 and then ends there, which leaves two spaces. A
    // zero right at the end, as in the next case, changes nothing and still succeeds.
    EXPECT_TRUE(padded.setCharAt(4, '\0'));
    EXPECT_EQ(narrowOf(padded), "ab  ");
    String same("ab");
    EXPECT_TRUE(same.setCharAt(2, '\0'));
    EXPECT_EQ(narrowOf(same), "ab");
    EXPECT_FALSE(same.setCharAt(-1, 'x'));

    String wide(u"ab");
    EXPECT_TRUE(wide.setCharAt(0, '\x8E'));
    EXPECT_TRUE(wide.setCharAt(3, u'\u65E5'));
    EXPECT_EQ(wideOf(wide), u"\u00E9b \u65E5");

    String narrow("ab");
    // Unlike append, setCharAt keeps the string's width and converts the character instead.
    EXPECT_TRUE(narrow.setCharAt(0, u'\u00E9'));
    EXPECT_EQ(narrowOf(narrow),
        "\x8E"
        "b");
    EXPECT_FALSE(narrow.setCharAt(1, u'\u65E5')) << "Mac Roman cannot show it: refused, not stored as '?'";
    EXPECT_EQ(narrowOf(narrow),
        "\x8E"
        "b");

    String empty;
    EXPECT_TRUE(empty.setCharAt(1, u'z'));
    EXPECT_EQ(wideOf(empty), u" z");
}

TEST(String, BufferHandOver)
{
    String a("first");
    String b(u"second");
    a.swapContent(b);
    EXPECT_EQ(wideOf(a), u"second");
    EXPECT_EQ(narrowOf(b), "first");

    // The former text of a is dropped, and b is left empty but usable.
    a.take(b);
    EXPECT_EQ(narrowOf(a), "first");
    EXPECT_EQ(b.rawBuffer(), nullptr);
    EXPECT_EQ(b.length(), 0);
    EXPECT_FALSE(b.isWide()) << "the emptied string keeps its width";

    // From here on the test owns this memory. It goes back to a string through b.adoptBuffer
    // further down, so it must not be freed here.
    void* detached = a.detachBuffer();
    EXPECT_STREQ(static_cast<const char*>(detached), "first");
    EXPECT_EQ(a.rawBuffer(), nullptr);
    EXPECT_EQ(a.length(), 0);

    char16_t* owned = static_cast<char16_t*>(std::malloc(4 * sizeof(char16_t)));
    std::memcpy(owned, u"abc", 4 * sizeof(char16_t));
    a.adoptBuffer(owned, true);
    EXPECT_EQ(wideOf(a), u"abc");
    b.adoptBuffer(detached, false);
    EXPECT_EQ(narrowOf(b), "first");
    b.adoptBuffer(nullptr, false);
    EXPECT_EQ(b.length(), 0);

    // The order matters: make room, write straight into the buffer, then call updateLength so that
    // the length matches. The copy brings no terminator, so resize must have left one behind the
    // five units.
    ASSERT_TRUE(a.resize(5, true));
    std::memcpy(const_cast<void*>(a.rawBuffer()), u"abcde", 5 * sizeof(char16_t));
    a.updateLength();
    EXPECT_EQ(wideOf(a), u"abcde");
    a.releaseBuffer();
    EXPECT_EQ(a.rawBuffer(), nullptr);
}

TEST(String, ResizeKeepsWithinTheLimits)
{
    String text("ab");
    // The last argument fills the new room with spaces.
    ASSERT_TRUE(text.resize(5, false, true));
    text.updateLength();
    EXPECT_EQ(narrowOf(text), "ab   ");
    EXPECT_FALSE(text.resize(ConstString::kMaxLength + 1, false));
    EXPECT_FALSE(text.resize(-1, false));
    EXPECT_EQ(narrowOf(text), "ab   ");

    String big("");
    big.append('x', 2);
    // The count alone would be within the limit; together with the two characters already there it
    // is not.
    big.append('y', ConstString::kMaxLength);
    EXPECT_EQ(narrowOf(big), "xx") << "an edit that would pass the length limit changes nothing";
    // The huge count is first cut to the three characters of the text. Adding it to the length as
    // it stands would overflow.
    big.insertAt(1, "abc", INT32_MAX);
    EXPECT_EQ(narrowOf(big), "xabcx");
}

TEST(String, LengthPrefixedText)
{
    // One length byte and up to 255 characters. The byte cannot count further, so the text of 300
    // is cut.
    std::uint8_t buffer[256];
    String longText;
    longText.assign('a', 300);
    longText.toStr255(buffer);
    EXPECT_EQ(buffer[0], 255);
    EXPECT_EQ(buffer[255], 'a');

    String wide(u"Gr\u00FC\u00DFe");
    wide.toStr255(buffer);
    // The view takes in one byte more than the text, to check that a zero follows it. The buffer
    // was full of a's before, so that zero was really written.
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(buffer + 1), 6),
        std::string_view("Gr\x9F\xA7"
                         "e\0",
            6));
    EXPECT_TRUE(wide.isWide()) << "the string itself is not converted";

    String().toStr255(buffer);
    EXPECT_EQ(buffer[0], 0);

    String back;
    back.fromStr255(buffer);
    EXPECT_EQ(narrowOf(back), "");
    // The length byte alone decides: the d behind the third character is not read, and no
    // terminator is needed.
    const std::uint8_t pascal[] = { 3, 'a', 'b', 'c', 'd' };
    back.fromStr255(pascal);
    EXPECT_EQ(narrowOf(back), "abc");
}

TEST(String, PlatformStringExchange)
{
    PlatformString platformString(u"Gr\u00FC\u00DFe \u65E5");
    String wide;
    EXPECT_TRUE(wide.fromCFString(&platformString));
    EXPECT_EQ(wideOf(wide), u"Gr\u00FC\u00DFe \u65E5");

    String narrow("");
    // An 8-bit string takes the text in the encoding given, ASCII by default, while a 16-bit
    // string needs none.
    EXPECT_FALSE(narrow.fromCFString(&platformString)) << "ASCII cannot show it";
    EXPECT_TRUE(narrow.fromCFString(&platformString, TextEncoding::UTF8));
    EXPECT_EQ(narrowOf(narrow),
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE6\x97\xA5");

    const PlatformString empty;
    String emptyWide(u"kept");
    // An empty platform string is refused by a 16-bit string, which keeps its text, but accepted
    // by an 8-bit one, which becomes empty.
    EXPECT_FALSE(emptyWide.fromCFString(&empty));
    EXPECT_EQ(wideOf(emptyWide), u"kept");
    String emptyNarrow("gone");
    EXPECT_TRUE(emptyNarrow.fromCFString(&empty));
    EXPECT_EQ(narrowOf(emptyNarrow), "");
    EXPECT_FALSE(emptyNarrow.fromCFString(nullptr));

    // The temporary String is gone after this statement, so the platform string must hold its own
    // copy of the text.
    const auto roundTrip = String(u"a\U0001F600").toCFString();
    ASSERT_NE(roundTrip, nullptr);
    String back;
    EXPECT_TRUE(back.fromCFString(roundTrip.get()));
    EXPECT_EQ(wideOf(back), u"a\U0001F600");
}
