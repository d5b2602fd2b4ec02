/*
 * Pins the basics of text views and their helpers: construction, sub-views, conversion between
 * 8-bit and 16-bit text, copying, character tests, hashing and platform strings. A view points at
 * someone else's buffer and keeps its width, so reading it in the other width gives nothing, while
 * the copy and convert functions do translate. Where no code page is named, the expected bytes
 * rely on Mac Roman being the system code page, except under a SystemCodePageScope. The size rules
 * differ between functions: some results count the terminator and others do not.
 */
#include "core/text/ConstString.h"

#include "core/text/String.h"
#include "platform/PlatformString.h"
#include "tests/core/SystemCodePageScope.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <type_traits>

using Platform::TextEncoding;

namespace {

// Gives the content as a standard view for comparison. The buffer is untyped, so the caller must
// pass 8-bit text; a null buffer becomes an empty view of length 0.
std::string_view narrowOf(const ConstString& text)
{
    return { static_cast<const char*>(text.rawBuffer()), text.rawBuffer() ? std::size_t(text.length()) : 0 };
}

// The same for 16-bit text, where the length counts char16_t units and not bytes.
std::u16string_view wideOf(const ConstString& text)
{
    return { static_cast<const char16_t*>(text.rawBuffer()), text.rawBuffer() ? std::size_t(text.length()) : 0 };
}

// One character with the expected answer of each character function. In these tables upperCase
// means that converting to upper case changes nothing, and lowerCase likewise, so a character
// without case such as '5' has both set.
template <typename Char> struct CharacterCase {
    Char character;
    Char lower, upper;
    bool space, alpha, alnum, digit, ascii, upperCase, lowerCase;
};

template <typename Char> void expectCharacterFunctions(const CharacterCase<Char>& c)
{
    // The character is made unsigned before it is widened. Where char is signed, 0xE9 would
    // otherwise print as 4294967273 instead of 233.
    SCOPED_TRACE(testing::Message() << "character " << std::uint32_t(std::make_unsigned_t<Char>(c.character)));
    EXPECT_EQ(ConstString::toLowerChar(c.character), c.lower);
    EXPECT_EQ(ConstString::toUpperChar(c.character), c.upper);
    EXPECT_EQ(ConstString::isSpaceChar(c.character), c.space);
    EXPECT_EQ(ConstString::isAlphaChar(c.character), c.alpha);
    EXPECT_EQ(ConstString::isAlnumChar(c.character), c.alnum);
    EXPECT_EQ(ConstString::isDigitChar(c.character), c.digit);
    EXPECT_EQ(ConstString::isAsciiChar(c.character), c.ascii);
    EXPECT_EQ(ConstString::isUpperCaseChar(c.character), c.upperCase);
    EXPECT_EQ(ConstString::isLowerCaseChar(c.character), c.lowerCase);
}

} // namespace

TEST(ConstString, ViewsTakeTheirLengthFromTheTerminatorOrTheCaller)
{
    const char* abc = "abcdef";
    EXPECT_EQ(ConstString(abc).length(), 6);
    EXPECT_EQ(ConstString(abc, 3).length(), 3);
    // The same pointer comes back, so the view makes no copy and the buffer has to outlive it.
    EXPECT_EQ(ConstString(abc).rawBuffer(), abc);
    EXPECT_FALSE(ConstString(abc).isWide());
    EXPECT_TRUE(ConstString(u"ab").isWide());
    EXPECT_EQ(ConstString(u"ab").length(), 2);
    EXPECT_TRUE(ConstString(static_cast<const char*>(nullptr)).isEmpty());
    // A null pointer still fixes the width through its type: this view is empty but wide, whereas
    // a default view is narrow.
    EXPECT_TRUE(ConstString(static_cast<const char16_t*>(nullptr)).isWide());

    const ConstString empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isWide());
    EXPECT_EQ(empty.rawBuffer(), nullptr);
}

TEST(ConstString, SubViewsStayInsideTheOtherText)
{
    struct Case {
        // A length of -1 takes the rest of the text. An offset at or past the end gives an empty
        // view, not an error.
        std::int32_t offset, length;
        std::string_view expected;
    };
    const ConstString text("abcdef");
    const Case cases[] = {
        { 2, -1, "cdef" },
        { 2, 2, "cd" },
        { 0, -1, "abcdef" },
        { -3, -1, "abcdef" }, // a negative offset counts as 0
        { 4, 10, "ef" }, // a length past the end is clipped
        { 6, -1, "" },
        { 9, -1, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(narrowOf(ConstString(text, c.offset, c.length)), c.expected) << c.offset << "," << c.length;

    const ConstString wide(u"abcdef");
    // The sub-view takes over the width of the text it is cut from.
    const ConstString part(wide, 1, 3);
    EXPECT_TRUE(part.isWide());
    EXPECT_EQ(wideOf(part), u"bcd");
}

TEST(ConstString, AViewNeverConvertsWhenAskedForTheOtherWidth)
{
    ConstString wide(u"Gr\u00FC\u00DFe");
    // The answer is an empty text rather than a null pointer, so a caller who forgets to check the
    // width sees no content.
    EXPECT_STREQ(wide.text8(), "");
    EXPECT_EQ(wide.charAt8(0), 0);
    EXPECT_EQ(wide.charAt16(2), u'\u00FC');
    // Index 5 is the length of the text, and reading there gives 0.
    EXPECT_EQ(wide.charAt16(5), 0);
    EXPECT_TRUE(wide.isWide());

    ConstString narrow("abc");
    EXPECT_EQ(std::u16string_view(narrow.text16()), u"");
    // text() behaves like text16(), so it is empty for an 8-bit view.
    EXPECT_EQ(std::u16string_view(narrow.text()), u"");
    EXPECT_EQ(narrow.charAt8(1), 'b');
    EXPECT_EQ(narrow.charAt8(-1), 0);
}

TEST(ConstString, Convert8To16CountsWritesAndRefuses)
{
    // The literal is split before 'e' because a hex escape takes as many hex digits as follow;
    // unsplit, \x9Fe would be read as one escape.
    const char* utf8 = "Gr\xC3\xBC\xC3\x9F"
                       "e\xF0\x9F\x98\x80"; // Grüße😀
    // A null target with capacity 0 just counts. Five letters, two units for the emoji's surrogate
    // pair and the terminator make 8.
    EXPECT_EQ(ConstString::convert8To16(nullptr, utf8, 0, CodePage::UTF8), 8);

    std::array<char16_t, 16> buffer {};
    EXPECT_EQ(ConstString::convert8To16(buffer.data(), utf8, 16, CodePage::UTF8), 8);
    EXPECT_EQ(std::u16string_view(buffer.data()), u"Gr\u00FC\u00DFe\U0001F600");

    // Truncated to the capacity, never in the middle of a surrogate pair.
    EXPECT_EQ(ConstString::convert8To16(buffer.data(), utf8, 3, CodePage::UTF8), 3);
    EXPECT_EQ(std::u16string_view(buffer.data()), u"Gr");
    // Capacity 7 leaves room for six units and the terminator. After five letters one unit is
    // free, but the pair needs two, so it is dropped and the result is 5 + 1 = 6.
    EXPECT_EQ(ConstString::convert8To16(buffer.data(), utf8, 7, CodePage::UTF8), 6);
    EXPECT_EQ(std::u16string_view(buffer.data()), u"Gr\u00FC\u00DFe");
    // With capacity 1 there is room for the terminator alone; the result is then 0, not 1.
    EXPECT_EQ(ConstString::convert8To16(buffer.data(), utf8, 1, CodePage::UTF8), 0);
    EXPECT_EQ(buffer[0], 0);

    // Broken UTF-8, empty and null sources give 0 and an empty text.
    buffer[0] = u'x';
    // 0xC3 announces a second byte, and '(' cannot be one. The whole conversion is refused,
    // including the valid 'a' before it.
    EXPECT_EQ(ConstString::convert8To16(buffer.data(), "a\xC3(b", 16, CodePage::UTF8), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(ConstString::convert8To16(nullptr, "a\xC3(b", 0, CodePage::UTF8), 0);
    EXPECT_EQ(ConstString::convert8To16(buffer.data(), "", 16), 0);
    EXPECT_EQ(ConstString::convert8To16(buffer.data(), nullptr, 16), 0);

    // The system code page is Mac Roman: 0x9F is ü.
    EXPECT_EQ(ConstString::convert8To16(buffer.data(), "\x9F", 16), 2);
    EXPECT_EQ(buffer[0], u'\u00FC');
}

TEST(ConstString, Convert16To8LosesWhatTheCodePageCannotShow)
{
    std::array<char, 16> buffer {};
    // The result counts the terminator: one '?' and the zero byte make 2.
    EXPECT_EQ(ConstString::convert16To8(buffer.data(), u"\u65E5", 16, CodePage::MacRoman), 2);
    EXPECT_STREQ(buffer.data(), "?");

    EXPECT_EQ(ConstString::convert16To8(buffer.data(), u"Gr\u00FC\u00DFe", 16, CodePage::System), 6);
    EXPECT_STREQ(buffer.data(),
        "Gr\x9F\xA7"
        "e");
    EXPECT_EQ(ConstString::convert16To8(buffer.data(), u"\u65E5\u672C", 16, CodePage::UTF8), 7);
    EXPECT_STREQ(buffer.data(), "\xE6\x97\xA5\xE6\x9C\xAC");
    // Capacity 5 leaves four bytes for text. The first character takes three and the second would
    // need three more, so it is left out whole and the result is 3 + 1 = 4.
    EXPECT_EQ(ConstString::convert16To8(buffer.data(), u"\u65E5\u672C", 5, CodePage::UTF8), 4);
    EXPECT_STREQ(buffer.data(), "\xE6\x97\xA5");

    // A lone surrogate is no character: it becomes the loss byte; a pair is written whole or not at all.
    EXPECT_EQ(ConstString::convert16To8(buffer.data(),
                  u"a\xDC00"
                  u"b\xD800",
                  16, CodePage::UTF8),
        5);
    EXPECT_STREQ(buffer.data(), "a?b?");
    // After "ab" three bytes are free before the terminator, but the emoji takes four in UTF-8.
    // One more byte of capacity in the next call is enough: 2 + 4 + 1 = 7.
    EXPECT_EQ(ConstString::convert16To8(buffer.data(), u"ab\U0001F600", 6, CodePage::UTF8), 3);
    EXPECT_STREQ(buffer.data(), "ab");
    EXPECT_EQ(ConstString::convert16To8(buffer.data(), u"ab\U0001F600", 7, CodePage::UTF8), 7);
    EXPECT_STREQ(buffer.data(), "ab\xF0\x9F\x98\x80");

    // Counting with a null target leaves out the terminator here: two characters of three bytes
    // give 6, while the writing call above returned 7. convert8To16 does include it, so a buffer
    // sized from this result needs one byte more.
    EXPECT_EQ(ConstString::convert16To8(nullptr, u"\u65E5\u672C", 0, CodePage::UTF8), 6);
    EXPECT_EQ(ConstString::convert16To8(nullptr, u"abc", 0, CodePage::MacRoman), 3);
    EXPECT_EQ(ConstString::convert16To8(buffer.data(), nullptr, 16), 0);
    EXPECT_EQ(ConstString::convert16To8(buffer.data(), u"", 16), 0);
    EXPECT_STREQ(buffer.data(), "");
}

TEST(ConstString, ConversionsFollowTheSystemCodePage)
{
    SystemCodePageScope japanese(SystemCodePage::ShiftJisX0213);
    std::array<char16_t, 8> wide {};
    // Four bytes form two characters, which with the terminator give 3.
    EXPECT_EQ(ConstString::convert8To16(wide.data(), "\x93\xFA\x96\x7B", 8), 3);
    EXPECT_EQ(std::u16string_view(wide.data()), u"\u65E5\u672C");
    std::array<char, 8> narrow {};
    // The base letter and the combining mark after it share a single two-byte code in this code
    // page, so two units become two bytes plus the terminator. Converting unit by unit would miss
    // this.
    EXPECT_EQ(ConstString::convert16To8(narrow.data(), u"\u304B\u309A", 8), 3);
    EXPECT_STREQ(narrow.data(), "\x82\xF5");
}

TEST(ConstString, ExtractCopiesInTheViewsWidth)
{
    struct Case {
        std::int32_t index, count;
        // False when the index is negative or at the end of the text; the target must then keep
        // its old content.
        bool result;
        std::string_view expected;
    };
    const Case cases[] = {
        { 0, -1, true, "abcdef" },
        { 2, 3, true, "cde" },
        { 4, 10, true, "ef" },
        { 6, 1, false, "untouched" },
        { -1, 2, false, "untouched" },
    };
    const ConstString text("abcdef");
    for (const Case& c : cases) {
        // A fresh target for each row, so that "untouched" can only come from this row's own call.
        String result("untouched");
        EXPECT_EQ(text.extract(result, c.index, c.count), c.result);
        EXPECT_EQ(narrowOf(result), c.expected);
    }

    // The target starts as 8-bit text and must take on the width of the view.
    String wideResult("x");
    EXPECT_TRUE(ConstString(u"\u65E5\u672C\u8A9E").extract(wideResult, 1));
    EXPECT_TRUE(wideResult.isWide());
    EXPECT_EQ(wideOf(wideResult), u"\u672C\u8A9E");

    String untouched("kept");
    EXPECT_FALSE(ConstString().extract(untouched, 0));
    EXPECT_EQ(narrowOf(untouched), "kept");

    // A view with a terminator inside its length: the copy stops there.
    const char withZero[] = { 'a', 'b', 0, 'c', 0 };
    String cut;
    EXPECT_TRUE(ConstString(withZero, 4).extract(cut, 0));
    EXPECT_EQ(narrowOf(cut), "ab");
}

TEST(ConstString, CopiesFitTheBufferAndConvertWithTheSystemCodePage)
{
    std::array<char, 4> small {};
    // The buffer size is taken from the array: four bytes hold three characters and the
    // terminator. Unlike the convert functions, the result does not count the terminator.
    EXPECT_EQ(ConstString("abcdef").copyTo8(small), 3);
    EXPECT_STREQ(small.data(), "abc");
    EXPECT_EQ(ConstString("abcdef").copyTo8(small, 4), 2);
    EXPECT_STREQ(small.data(), "ef");
    // Index 6 is the end of the text. Nothing is copied, but the buffer is still ended, so the
    // "ef" from the call before does not remain.
    EXPECT_EQ(ConstString("abcdef").copyTo8(small, 6), 0);
    EXPECT_STREQ(small.data(), "");

    std::array<char, 16> narrow {};
    // Index 1 and count 4 refer to the 16-bit source, before conversion.
    EXPECT_EQ(ConstString(u"Gr\u00FC\u00DFe \u65E5").copyTo8(narrow, 1, 4), 4);
    EXPECT_STREQ(narrow.data(),
        "r\x9F\xA7"
        "e");
    EXPECT_EQ(ConstString(u"Gr\u00FC\u00DFe \u65E5").copyTo8(narrow), 7);
    EXPECT_STREQ(narrow.data(),
        "Gr\x9F\xA7"
        "e ?");

    std::array<char16_t, 16> wide {};
    // Here the index counts bytes of the 8-bit source: 2 skips "Gr" and leaves three characters.
    EXPECT_EQ(ConstString("Gr\x9F\xA7"
                          "e")
                  .copyTo16(wide, 2),
        3);
    EXPECT_EQ(std::u16string_view(wide.data()), u"\u00FC\u00DFe");
    EXPECT_EQ(ConstString(u"abc").copyTo(wide, 1, 1), 1);
    EXPECT_EQ(std::u16string_view(wide.data()), u"b");
    std::array<char16_t, 3> tiny {};
    EXPECT_EQ(ConstString(u"abcdef").copyTo16(tiny), 2);
    EXPECT_EQ(std::u16string_view(tiny.data()), u"ab");
}

TEST(ConstString, CharacterTestsAtAPosition)
{
    const ConstString narrow("abc\x8E"
                             "e"); // 0x8E is é in Mac Roman
    const ConstString wide(u"abc\u00E9\u65E5");
    EXPECT_TRUE(narrow.isCharAt(0, 'a'));
    // A character of the other width is matched through the system code page, so U+00E9 equals the
    // byte 0x8E.
    EXPECT_TRUE(narrow.isCharAt(3, u'\u00E9'));
    EXPECT_FALSE(narrow.isCharAt(3, u'\u00E8'));
    // Index 5 is the length, where the terminator counts as a character that can be matched; -1
    // matches nothing.
    EXPECT_TRUE(narrow.isCharAt(5, '\0'));
    EXPECT_FALSE(narrow.isCharAt(5, 'a'));
    EXPECT_FALSE(narrow.isCharAt(-1, 'a'));
    EXPECT_TRUE(wide.isCharAt(3, '\x8E'));
    EXPECT_TRUE(wide.isCharAt(4, u'\u65E5'));
    EXPECT_FALSE(wide.isCharAt(0, '\0'));
    EXPECT_TRUE(wide.isCharAt(5, u'\0'));
    // A character the system code page cannot show reads as its loss byte.
    EXPECT_TRUE(ConstString("a?").isCharAt(1, u'\u65E5'));

    EXPECT_TRUE(ConstString("a1").isDigitAt(1));
    EXPECT_FALSE(ConstString("a1").isDigitAt(0));
    // Index 2 is the terminator, which is no digit.
    EXPECT_FALSE(ConstString("a1").isDigitAt(2));
    EXPECT_FALSE(ConstString(u"\uFF11").isDigitAt(0)); // full-width one
    EXPECT_FALSE(ConstString().isDigitAt(0));

    EXPECT_TRUE(ConstString("plain").isAscii());
    EXPECT_TRUE(ConstString().isAscii());
    EXPECT_FALSE(ConstString("caf\x8E").isAscii());
    EXPECT_FALSE(ConstString(u"caf\u00E9").isAscii());
}

TEST(ConstString, NormalisedMeansFormCOfWideText)
{
    EXPECT_TRUE(ConstString(u"caf\u00E9").isNormalized(0));
    // An 'e' followed by the combining accent U+0301 has a composed form, U+00E9, so this spelling
    // is not Form C.
    EXPECT_FALSE(ConstString(u"cafe\u0301").isNormalized(0));
    EXPECT_FALSE(ConstString(u"caf\u00E9").isNormalized(1));
    // 8-bit text gives false even when it is plain ASCII.
    EXPECT_FALSE(ConstString("cafe").isNormalized(0));
}

TEST(ConstString, NarrowCharacterFunctionsFollowTheCLocale)
{
    const CharacterCase<char> cases[] = {
        { 'A', 'a', 'A', false, true, true, false, true, true, false },
        { 'z', 'z', 'Z', false, true, true, false, true, false, true },
        { '5', '5', '5', false, false, true, true, true, true, true },
        { ' ', ' ', ' ', true, false, false, false, true, true, true },
        { '\t', '\t', '\t', true, false, false, false, true, true, true },
        { '-', '-', '-', false, false, false, false, true, true, true },
        // Bytes above 127 keep their case (their code page is unknown) and are classified as the
        // code points of the same value: 0xE9 is é, 0xD7 the multiplication sign.
        { '\xE9', '\xE9', '\xE9', false, true, true, false, false, true, true },
        { '\xD7', '\xD7', '\xD7', false, false, false, false, false, true, true },
        { '\xA0', '\xA0', '\xA0', false, false, false, false, false, true, true },
    };
    for (const auto& c : cases)
        expectCharacterFunctions(c);
}

TEST(ConstString, WideCharacterFunctionsFollowUnicode)
{
    // The two widths disagree on some characters. A tab is a space in the 8-bit table but not
    // here, and U+00A0 is the other way round. U+0663 is alphanumeric but no digit, since just
    // ASCII digits count as digits. U+00DF has no capital of a single unit, so it keeps its form
    // and passes both case tests.
    const CharacterCase<char16_t> cases[] = {
        { u'A', u'a', u'A', false, true, true, false, true, true, false },
        { u'\u00C9', u'\u00E9', u'\u00C9', false, true, true, false, false, true, false },
        { u'\u03C3', u'\u03C3', u'\u03A3', false, true, true, false, false, false, true },
        { u'\u00DF', u'\u00DF', u'\u00DF', false, true, true, false, false, true, true },
        { u'7', u'7', u'7', false, false, true, true, true, true, true },
        { u'\u0663', u'\u0663', u'\u0663', false, false, true, false, false, true, true },
        { u' ', u' ', u' ', true, false, false, false, true, true, true },
        { u'\t', u'\t', u'\t', false, false, false, false, true, true, true },
        { u'\u00A0', u'\u00A0', u'\u00A0', true, false, false, false, false, true, true },
        { u'\u2002', u'\u2002', u'\u2002', true, false, false, false, false, true, true },
        { u'\u200B', u'\u200B', u'\u200B', true, false, false, false, false, true, true },
        { u'\u200C', u'\u200C', u'\u200C', false, false, false, false, false, true, true },
        { u'\u3000', u'\u3000', u'\u3000', true, false, false, false, false, true, true },
    };
    for (const auto& c : cases)
        expectCharacterFunctions(c);
}

TEST(ConstString, HashStringFollowsTheTableFormula)
{
    struct Case {
        const char* narrow;
        const char16_t* wide;
        // The hash is reduced modulo this size, so a result is below it and can serve as an index;
        // size 0 gives 0 instead of dividing by zero.
        std::uint32_t tableSize;
        std::uint32_t expected;
    };
    const Case cases[] = {
        { "ab", u"ab", 50, 6 }, // 97 mod 50 = 47, then (47 * 64 + 98) mod 50 = 6
        { "a", u"a", 1000, 97 }, { "", u"", 50, 0 }, { nullptr, nullptr, 50, 0 },
        { "ab", u"ab", 0, 0 }, // no table to reduce into
    };
    for (const Case& c : cases) {
        // Both widths must give the same hash for these ASCII texts, so a table can be searched
        // with either.
        EXPECT_EQ(hashString(c.narrow, c.tableSize), c.expected);
        EXPECT_EQ(hashString(c.wide, c.tableSize), c.expected);
    }
    // A byte above 127 adds its negative value, wrapped to 32 bits: 0xFFFFFFFF mod 1000 = 295.
    EXPECT_EQ(hashString("\xFF", 1000), 295u);
    // A 16-bit unit is added as its unsigned value, 255, so the same number hashes differently
    // here than as a byte.
    EXPECT_EQ(hashString(u"\u00FF", 1000), 255u);
    // h * 64 wraps in 32 bits: after six 0x01 bytes h = 1090785345, and 1090785345 * 64 + 1 wraps
    // to 1090785345 (unwrapped it would give 1090785361 modulo 2^32 - 1).
    EXPECT_EQ(hashString("\x01\x01\x01\x01\x01\x01\x01", 0xFFFFFFFFu), 1090785345u);
}

TEST(ConstString, PlatformStringsOfBothWidths)
{
    const auto wide = ConstString(u"Gr\u00FC\u00DFe").toCFString();
    // The check is an ASSERT because the next line reads through the pointer.
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->units(), u"Gr\u00FC\u00DFe");

    const auto ascii = ConstString("plain").toCFString();
    ASSERT_NE(ascii, nullptr);
    EXPECT_EQ(ascii->units(), u"plain");
    EXPECT_EQ(ConstString("caf\x8E").toCFString(), nullptr) << "ASCII is the default for 8-bit text";

    const auto macRoman = ConstString("caf\x8E").toCFString(TextEncoding::MacRoman);
    ASSERT_NE(macRoman, nullptr);
    EXPECT_EQ(macRoman->units(), u"caf\u00E9");

    // 0x8E is not ASCII, so the conversion fails as it did above, but a mutable string comes back
    // empty instead of null and can still be appended to.
    const auto appendable = ConstString("caf\x8E").toCFString(TextEncoding::Default, Mutability::Mutable);
    ASSERT_NE(appendable, nullptr);
    EXPECT_EQ(appendable->length(), 0u);
    // A view without a buffer gives an empty string, not null; null above stood for text that
    // could not be converted.
    const auto emptyNarrow = ConstString().toCFString();
    ASSERT_NE(emptyNarrow, nullptr);
    EXPECT_EQ(emptyNarrow->length(), 0u);
}
