/*
 * Converts text between UTF-16 and several byte encodings, in both directions. The single-byte
 * encodings share a parameterized suite that runs over all their bytes, with the C library's iconv
 * as an independent reference. UTF-8, Shift JIS and UTF-16 have tables of byte and text pairs and
 * lists of refused input. Encoding either puts a '?' for what it cannot write or fails as a whole,
 * as the caller asks, while decoding refuses broken input altogether. The last tests cover size
 * limits and use from several threads.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using Platform::decodeText;
using Platform::encodeText;
using Platform::TextEncoding;
using Platform::Unrepresentable;

namespace {

// The C library's converter: an implementation independent of the one under test (ICU tables).
std::optional<char16_t> iconvDecodeByte(const char* charset, unsigned char byte)
{
    // Naming the byte order keeps iconv from putting a byte order mark in front and fixes how the
    // two bytes are joined below.
    iconv_t handle = iconv_open("UTF-16LE", charset);
    if (handle == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char in = static_cast<char>(byte);
    char out[8] = {};
    char* inPtr = &in;
    char* outPtr = out;
    std::size_t inLeft = 1, outLeft = sizeof(out);
    // Exactly two bytes must come out, which is one UTF-16 unit. A surrogate pair would be four
    // and could not be returned as one char16_t.
    const bool ok = iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1) && outPtr - out == 2;
    iconv_close(handle);
    if (!ok)
        return std::nullopt;
    // The low byte comes first: 0x94 and 0x03 make 0x0394. Without the casts a byte such as 0x94
    // could be negative as a char and set all the higher bits.
    return char16_t(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
}

// Takes ints because a value such as 0xE2 in a braced list of char would be a narrowing error
// where char is signed.
std::string bytesOf(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

struct SingleByteCase {
    const char* name;
    TextEncoding encoding;
    const char* iconvName;
    // Where the C library's table departs from the vendor's published one, the published value.
    std::map<int, char16_t> publishedWhereIconvDiffers;
};

// The framework finds this by the type's namespace and prints the name instead of the raw bytes of
// the case.
void PrintTo(const SingleByteCase& c, std::ostream* os)
{
    *os << c.name;
}

class SingleByteEncodings : public testing::TestWithParam<SingleByteCase> { };

} // namespace

TEST_P(SingleByteEncodings, HighBytesDecodeAsThePublishedTablesSay)
{
    const SingleByteCase& c = GetParam();
    // Only the upper half is compared with a table; the next test runs over the lower half as
    // well.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const auto decoded = decodeText(std::string(1, static_cast<char>(byte)), c.encoding);
        ASSERT_TRUE(decoded.has_value()) << "byte 0x" << std::hex << byte;
        ASSERT_EQ(decoded->size(), 1u);
        const auto published = c.publishedWhereIconvDiffers.find(byte);
        // The listed value goes first and iconv is not asked at all, since it refuses some of
        // these bytes, such as 0x81 in CP1252.
        if (published != c.publishedWhereIconvDiffers.end()) {
            EXPECT_EQ(int((*decoded)[0]), int(published->second)) << "byte 0x" << std::hex << byte;
            continue;
        }
        const auto reference = iconvDecodeByte(c.iconvName, static_cast<unsigned char>(byte));
        ASSERT_TRUE(reference.has_value()) << c.iconvName << " cannot read byte 0x" << std::hex << byte;
        EXPECT_EQ(int((*decoded)[0]), int(*reference)) << "byte 0x" << std::hex << byte;
    }
}

TEST_P(SingleByteEncodings, EveryByteRoundTripsAndNoTwoBytesShareACharacter)
{
    const SingleByteCase& c = GetParam();
    std::set<char16_t> seen;
    for (int byte = 0x00; byte <= 0xFF; ++byte) {
        const std::string original(1, static_cast<char>(byte));
        const auto decoded = decodeText(original, c.encoding);
        ASSERT_TRUE(decoded.has_value());
        // The insertion reports false for a character that is already there, so 256 bytes must
        // give 256 different characters.
        EXPECT_TRUE(seen.insert((*decoded)[0]).second) << "byte 0x" << std::hex << byte;
        // Fail turns a missing character into an empty result here, where the loss byte would only
        // show as a wrong '?'.
        const auto encoded = encodeText(*decoded, c.encoding, Unrepresentable::Fail);
        ASSERT_TRUE(encoded.has_value()) << "byte 0x" << std::hex << byte;
        EXPECT_EQ(*encoded, original) << "byte 0x" << std::hex << byte;
    }
}

TEST_P(SingleByteEncodings, CharactersOutsideTheTableBecomeTheLossByte)
{
    const SingleByteCase& c = GetParam();
    // Japanese, a symbol outside the Basic Multilingual Plane and a lone surrogate: one '?' each.
    const std::u16string text = u"a\u65E5\U0001F600b\xD800";
    // Six UTF-16 units give five bytes: the surrogate pair is one character and so costs one '?',
    // not two.
    EXPECT_EQ(encodeText(text, c.encoding), "a??b?");
    EXPECT_FALSE(encodeText(text, c.encoding, Unrepresentable::Fail).has_value());
}

INSTANTIATE_TEST_SUITE_P(Published, SingleByteEncodings,
    testing::Values(
        // The vendor's table: 0xC6 is U+2206 INCREMENT (the C library has the Greek capital delta) and
        // 0xF0 the private-use U+F8FF (the C library uses another private-use character).
        SingleByteCase {
            "MacRoman", TextEncoding::MacRoman, "MACINTOSH", { { 0xC6, u'\u2206' }, { 0xF0, u'\uF8FF' } } },
        SingleByteCase { "MacCentralEurope", TextEncoding::MacCentralEurope, "MAC-CENTRALEUROPE", {} },
        // The vendor's best-fit table gives the five undefined bytes the C1 controls of the same
        // value; the C library refuses them.
        SingleByteCase { "WindowsLatin1", TextEncoding::WindowsLatin1, "CP1252",
            { { 0x81, u'\u0081' }, { 0x8D, u'\u008D' }, { 0x8F, u'\u008F' }, { 0x90, u'\u0090' },
                { 0x9D, u'\u009D' } } }),
    [](const testing::TestParamInfo<SingleByteCase>& info) { return std::string(info.param.name); });

TEST(TextCodec, AsciiRefusesHighBytesAndLosesOtherCharacters)
{
    EXPECT_EQ(decodeText("Plain text 123", TextEncoding::ASCII), u"Plain text 123");
    // A single high byte refuses the whole text and gives no partial result, while the encoder
    // below loses just the one character.
    EXPECT_FALSE(decodeText("caf\xE9", TextEncoding::ASCII).has_value());
    EXPECT_EQ(encodeText(u"caf\u00E9", TextEncoding::ASCII), "caf?");
}

TEST(TextCodec, Utf8DecodesTheRfc3629Examples)
{
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    // In the first row E2 89 A2 carries the bits 2, 9 and 0x22: 0x2000 + 0x240 + 0x22 is U+2262.
    // The fourth row keeps its byte order mark as U+FEFF, in both directions.
    const Case cases[] = {
        { bytesOf({ 0x41, 0xE2, 0x89, 0xA2, 0xCE, 0x91, 0x2E }), u"A\u2262\u0391." },
        { bytesOf({ 0xED, 0x95, 0x9C, 0xEA, 0xB5, 0xAD, 0xEC, 0x96, 0xB4 }), u"\uD55C\uAD6D\uC5B4" },
        { bytesOf({ 0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC, 0xE8, 0xAA, 0x9E }), u"\u65E5\u672C\u8A9E" },
        { bytesOf({ 0xEF, 0xBB, 0xBF, 0xF0, 0xA3, 0x8E, 0xB4 }), u"\uFEFF\U000233B4" },
        // The edges of each sequence length.
        { bytesOf({ 0x7F, 0xC2, 0x80, 0xDF, 0xBF }), u"\u007F\u0080\u07FF" },
        { bytesOf({ 0xE0, 0xA0, 0x80, 0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80, 0xEF, 0xBF, 0xBF }),
            u"\u0800\uD7FF\uE000\uFFFF" },
        { bytesOf({ 0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF }), u"\U00010000\U0010FFFF" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeText(c.bytes, TextEncoding::UTF8), c.text);
        EXPECT_EQ(encodeText(c.text, TextEncoding::UTF8), c.bytes);
    }
}

TEST(TextCodec, Utf8RefusesWhatRfc3629Forbids)
{
    // Overlong forms spend more bytes than a value needs: C0 80 carries 0, which fits into one. F4
    // 90 80 80 carries 0x100000 + 0x10000, the first value past U+10FFFF. One bad byte between
    // good ones, as in 61 BF 62, refuses everything.
    const std::string invalid[] = {
        bytesOf({ 0xC0, 0x80 }), // overlong NUL
        bytesOf({ 0xC1, 0xBF }), // overlong U+007F
        bytesOf({ 0xE0, 0x80, 0xAF }), // overlong '/'
        bytesOf({ 0xE0, 0x9F, 0xBF }), // overlong U+07FF
        bytesOf({ 0xF0, 0x8F, 0xBF, 0xBF }), // overlong U+FFFF
        bytesOf({ 0xED, 0xA0, 0x80 }), // high surrogate U+D800
        bytesOf({ 0xED, 0xBF, 0xBF }), // low surrogate U+DFFF
        bytesOf({ 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80 }), // surrogate pair written as two sequences
        bytesOf({ 0xF4, 0x90, 0x80, 0x80 }), // U+110000
        bytesOf({ 0xF5, 0x80, 0x80, 0x80 }),
        bytesOf({ 0xF8, 0x88, 0x80, 0x80, 0x80 }), // five-byte form
        bytesOf({ 0xFC, 0x84, 0x80, 0x80, 0x80, 0x80 }), // six-byte form
        bytesOf({ 0xFE }),
        bytesOf({ 0xFF }),
        bytesOf({ 0x80 }), // continuation byte without a lead byte
        bytesOf({ 0x61, 0xBF, 0x62 }),
        bytesOf({ 0xE2, 0x82 }), // cut off
        bytesOf({ 0xF0, 0x9F, 0x98 }),
        bytesOf({ 0xC3, 0x28 }), // lead byte followed by ASCII
        bytesOf({ 0xE2, 0x28, 0xA1 }),
    };
    for (const std::string& bytes : invalid)
        EXPECT_FALSE(decodeText(bytes, TextEncoding::UTF8).has_value()) << testing::PrintToString(bytes);
}

TEST(TextCodec, Utf8LosesLoneSurrogatesOnly)
{
    // The literal is split because a 'b' right after the escape would be read as one more
    // hexadecimal digit.
    EXPECT_EQ(encodeText(u"a\xDC00"
                         u"b\xD800",
                  TextEncoding::UTF8),
        "a?b?");
    EXPECT_FALSE(encodeText(u"a\xDC00", TextEncoding::UTF8, Unrepresentable::Fail).has_value());
}

TEST(TextCodec, EncodingStopsBeforeTheCharacterThatDoesNotFit)
{
    struct Case {
        TextEncoding encoding;
        std::u16string text;
        std::size_t maxBytes;
        std::string expected;
    };
    // In the first two rows the letters take 1, 2 and 3 bytes, so limits of 3 and 5 both stop
    // after 3. A character is written whole or not at all: with 4 bytes for UTF-16, 'a' takes 2
    // and the surrogate pair needs 4 more. That row's NUL needs an explicit length, and its low
    // byte comes first, as on a little-endian host.
    const Case cases[] = {
        { TextEncoding::UTF8, u"a\u00E9\u65E5", 3, "a\xC3\xA9" },
        { TextEncoding::UTF8, u"a\u00E9\u65E5", 5, "a\xC3\xA9" },
        { TextEncoding::UTF8, u"a\U0001F600", 4, "a" },
        { TextEncoding::ShiftJisX0213, u"\u65E5\u672C", 3, "\x93\xFA" },
        { TextEncoding::ShiftJisX0213, u"a\u65E5", 2, "a" },
        { TextEncoding::MacRoman, u"abc", 2, "ab" },
        { TextEncoding::UTF16, u"a\U0001F600", 4, std::string("a\0", 2) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodeText(c.text, c.encoding, Unrepresentable::UseLossByte, c.maxBytes), c.expected);
}

TEST(TextCodec, ShiftJisX0213KeepsAsciiAndRoundTripsJapanese)
{
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    // U+304B alone is 82 A9, but followed by U+309A the two share the single code 82 F5. The
    // encoder therefore cannot write U+304B before it knows what comes next, and the last two rows
    // put the pair at the end, at the start and after a lone U+304B.
    const Case cases[] = {
        { "C:\\path~1", u"C:\\path~1" }, // 0x5C and 0x7E stay backslash and tilde
        { "\x93\xFA\x96\x7B\x8C\xEA", u"\u65E5\u672C\u8A9E" }, // 日本語
        { "\x83\x5C\x83\x74\x83\x67", u"\u30BD\u30D5\u30C8" }, // ソフト: a trail byte 0x5C is not a backslash
        { "\xB1\xB2\xB3", u"\uFF71\uFF72\uFF73" }, // half-width katakana
        { "\xF0\x40", u"\U00020089" }, // plane 2, outside the Basic Multilingual Plane
        { "abc\x82\xA9\x82\xF5", u"abc\u304B\u304B\u309A" }, // ends in a base and combining mark pair
        { "\x82\xF5x\x82\xF5", u"\u304B\u309Ax\u304B\u309A" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeText(c.bytes, TextEncoding::ShiftJisX0213), c.text) << testing::PrintToString(c.bytes);
        EXPECT_EQ(encodeText(c.text, TextEncoding::ShiftJisX0213, Unrepresentable::Fail), c.bytes)
            << testing::PrintToString(c.bytes);
    }
}

TEST(TextCodec, ShiftJisX0213RefusesBrokenBytesAndLosesForeignCharacters)
{
    EXPECT_FALSE(decodeText("ab\x93", TextEncoding::ShiftJisX0213).has_value()); // lead byte without trail byte
    EXPECT_FALSE(decodeText("\xFF", TextEncoding::ShiftJisX0213).has_value());
    EXPECT_FALSE(decodeText("\x93\x20", TextEncoding::ShiftJisX0213).has_value()); // trail byte out of range
    // The yen sign and the overline have no byte once 0x5C and 0x7E are ASCII; Thai is not in JIS.
    EXPECT_EQ(encodeText(u"\u00A5\u203E\u0E01\u304B", TextEncoding::ShiftJisX0213), "???\x82\xA9");
    // Here U+304B is followed by something that cannot be written. Its own bytes must still come
    // out, and before the '?'.
    EXPECT_EQ(encodeText(u"\u304B\u0E01", TextEncoding::ShiftJisX0213), "\x82\xA9?");
    EXPECT_EQ(encodeText(u"\u304B\xD800", TextEncoding::ShiftJisX0213), "\x82\xA9?");
}

TEST(TextCodec, Utf16IsTheUnitsInHostOrder)
{
    const std::u16string text = u"a\U0001F600";
    const auto bytes = encodeText(text, TextEncoding::UTF16);
    ASSERT_TRUE(bytes.has_value());
    // One unit for the letter and two for the surrogate pair, at two bytes each. Three bytes, as
    // in the refused text below, leave half a unit over.
    EXPECT_EQ(bytes->size(), 6u);
    EXPECT_EQ(decodeText(*bytes, TextEncoding::UTF16), text);
    EXPECT_FALSE(decodeText("abc", TextEncoding::UTF16).has_value());
}

TEST(TextCodec, NoEncodingWritesMoreThanItsMaximumSize)
{
    // Mixes characters of each UTF-8 length, a combining pair and a lone surrogate. The limit is
    // asked for by UTF-16 units, 8 here, and not by characters; in UTF-8 they take 17 bytes.
    const std::u16string text = u"a\u00E9\u65E5\U0001F600\u304B\u309A\xD800";
    for (TextEncoding encoding : { TextEncoding::ASCII, TextEncoding::MacRoman, TextEncoding::ShiftJisX0213,
             TextEncoding::WindowsLatin1, TextEncoding::MacCentralEurope, TextEncoding::UTF8, TextEncoding::UTF16 }) {
        const auto bytes = encodeText(text, encoding);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_LE(bytes->size(), Platform::maxEncodedSize(text.size(), encoding));
    }
}

TEST(TextCodecConcurrency, ThreadsConvertAtTheSameTime)
{
    const std::u16string japanese = u"\u65E5\u672C\u8A9E\u304B\u309A abc \U00020089";
    const std::u16string european = u"Gr\u00FC\u00DFe \u0141\u00F3d\u017A";
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Odd threads use one encoding and even threads the other, four each, so calls overlap
            // both within an encoding and across the two.
            const TextEncoding encoding = t % 2 ? TextEncoding::ShiftJisX0213 : TextEncoding::MacCentralEurope;
            const std::u16string& text = t % 2 ? japanese : european;
            for (int round = 0; round < 200; ++round) {
                const auto bytes = encodeText(text, encoding, Unrepresentable::Fail);
                // A failed encoding leaves this empty and counts as a mismatch below, just like
                // text that comes back changed. In all there are 1600 round trips.
                const auto back = bytes ? decodeText(*bytes, encoding) : std::nullopt;
                if (!back || *back != text)
                    ++mismatches;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
