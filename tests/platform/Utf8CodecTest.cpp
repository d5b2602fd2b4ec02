#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Platform::decodeText;
using Platform::encodeText;
using Platform::TextEncoding;
using Platform::Unrepresentable;

namespace {

std::string bytesOf(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

std::optional<std::u16string> decodeUtf8(const std::string& bytes)
{
    return decodeText(bytes, TextEncoding::UTF8);
}

// The C library's converter, an implementation independent of the one under test.
std::string iconvUtf16ToUtf8(const std::u16string& units)
{
    iconv_t handle = iconv_open("UTF-8", "UTF-16LE");
    std::string out(units.size() * 3, '\0');
    char* inPtr = reinterpret_cast<char*>(const_cast<char16_t*>(units.data()));
    char* outPtr = out.data();
    std::size_t inLeft = units.size() * sizeof(char16_t);
    std::size_t outLeft = out.size();
    const bool converted = iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1);
    iconv_close(handle);
    out.resize(converted ? out.size() - outLeft : 0);
    return out;
}

// The valid cases of the UTF-8 decoder capability and stress test (sections 1, 2 and 5.3): the
// first and last sequence of each length, the other boundaries, noncharacters.
struct Decoded {
    std::string bytes;
    std::u16string text;
};

const std::vector<Decoded>& stressTestValid()
{
    static const std::vector<Decoded> cases = {
        { bytesOf({ 0xCE, 0xBA, 0xE1, 0xBD, 0xB9, 0xCF, 0x83, 0xCE, 0xBC, 0xCE, 0xB5 }),
            u"\u03BA\u1F79\u03C3\u03BC\u03B5" },
        { std::string(1, '\0'), std::u16string(1, u'\0') },
        { bytesOf({ 0xC2, 0x80 }), u"\u0080" },
        { bytesOf({ 0xE0, 0xA0, 0x80 }), u"\u0800" },
        { bytesOf({ 0xF0, 0x90, 0x80, 0x80 }), u"\U00010000" },
        { bytesOf({ 0x7F }), u"\u007F" },
        { bytesOf({ 0xDF, 0xBF }), u"\u07FF" },
        { bytesOf({ 0xEF, 0xBF, 0xBF }), u"\uFFFF" },
        { bytesOf({ 0xED, 0x9F, 0xBF }), u"\uD7FF" },
        { bytesOf({ 0xEE, 0x80, 0x80 }), u"\uE000" },
        { bytesOf({ 0xEF, 0xBF, 0xBD }), u"\uFFFD" },
        { bytesOf({ 0xF4, 0x8F, 0xBF, 0xBF }), u"\U0010FFFF" },
        { bytesOf({ 0xEF, 0xBF, 0xBE }), u"\uFFFE" },
    };
    return cases;
}

// The malformed cases of the same test (sections 2 to 5): sequences longer than four bytes and
// values above U+10FFFF, unexpected continuation bytes, lonely start bytes, cut-off sequences,
// impossible bytes, overlong forms, surrogates alone and in pairs.
std::vector<std::string> stressTestMalformed()
{
    std::vector<std::string> cases = {
        bytesOf({ 0xF8, 0x88, 0x80, 0x80, 0x80 }),
        bytesOf({ 0xFC, 0x84, 0x80, 0x80, 0x80, 0x80 }),
        bytesOf({ 0xF7, 0xBF, 0xBF, 0xBF }),
        bytesOf({ 0xFB, 0xBF, 0xBF, 0xBF, 0xBF }),
        bytesOf({ 0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF }),
        bytesOf({ 0xF4, 0x90, 0x80, 0x80 }),
        bytesOf({ 0x80, 0xBF }),
        bytesOf({ 0x80, 0xBF, 0x80 }),
        bytesOf({ 0x80, 0xBF, 0x80, 0xBF, 0x80, 0xBF, 0x80 }),
        // Sequences with the last continuation byte missing, alone and all ten in a row.
        bytesOf({ 0xC0 }),
        bytesOf({ 0xE0, 0x80 }),
        bytesOf({ 0xF0, 0x80, 0x80 }),
        bytesOf({ 0xF8, 0x80, 0x80, 0x80 }),
        bytesOf({ 0xFC, 0x80, 0x80, 0x80, 0x80 }),
        bytesOf({ 0xDF }),
        bytesOf({ 0xEF, 0xBF }),
        bytesOf({ 0xF7, 0xBF, 0xBF }),
        bytesOf({ 0xFB, 0xBF, 0xBF, 0xBF }),
        bytesOf({ 0xFD, 0xBF, 0xBF, 0xBF, 0xBF }),
        bytesOf({ 0xC0, 0xE0, 0x80, 0xF0, 0x80, 0x80, 0xF8, 0x80, 0x80, 0x80, 0xFC, 0x80, 0x80, 0x80, 0x80, 0xDF, 0xEF,
            0xBF, 0xF7, 0xBF, 0xBF, 0xFB, 0xBF, 0xBF, 0xBF, 0xFD, 0xBF, 0xBF, 0xBF, 0xBF }),
        bytesOf({ 0xFE }),
        bytesOf({ 0xFF }),
        bytesOf({ 0xFE, 0xFE, 0xFF, 0xFF }),
        // Overlong '/', the largest overlong forms, overlong NUL.
        bytesOf({ 0xC0, 0xAF }),
        bytesOf({ 0xE0, 0x80, 0xAF }),
        bytesOf({ 0xF0, 0x80, 0x80, 0xAF }),
        bytesOf({ 0xF8, 0x80, 0x80, 0x80, 0xAF }),
        bytesOf({ 0xFC, 0x80, 0x80, 0x80, 0x80, 0xAF }),
        bytesOf({ 0xC1, 0xBF }),
        bytesOf({ 0xE0, 0x9F, 0xBF }),
        bytesOf({ 0xF0, 0x8F, 0xBF, 0xBF }),
        bytesOf({ 0xF8, 0x87, 0xBF, 0xBF, 0xBF }),
        bytesOf({ 0xFC, 0x83, 0xBF, 0xBF, 0xBF, 0xBF }),
        bytesOf({ 0xC0, 0x80 }),
        bytesOf({ 0xE0, 0x80, 0x80 }),
        bytesOf({ 0xF0, 0x80, 0x80, 0x80 }),
        bytesOf({ 0xF8, 0x80, 0x80, 0x80, 0x80 }),
        bytesOf({ 0xFC, 0x80, 0x80, 0x80, 0x80, 0x80 }),
        // Single and paired UTF-16 surrogates.
        bytesOf({ 0xED, 0xA0, 0x80 }),
        bytesOf({ 0xED, 0xAD, 0xBF }),
        bytesOf({ 0xED, 0xAE, 0x80 }),
        bytesOf({ 0xED, 0xAF, 0xBF }),
        bytesOf({ 0xED, 0xB0, 0x80 }),
        bytesOf({ 0xED, 0xBE, 0x80 }),
        bytesOf({ 0xED, 0xBF, 0xBF }),
        bytesOf({ 0xED, 0xA0, 0x80, 0xED, 0xB0, 0x80 }),
        bytesOf({ 0xED, 0xA0, 0x80, 0xED, 0xBF, 0xBF }),
        bytesOf({ 0xED, 0xAD, 0xBF, 0xED, 0xB0, 0x80 }),
        bytesOf({ 0xED, 0xAD, 0xBF, 0xED, 0xBF, 0xBF }),
        bytesOf({ 0xED, 0xAE, 0x80, 0xED, 0xB0, 0x80 }),
        bytesOf({ 0xED, 0xAE, 0x80, 0xED, 0xBF, 0xBF }),
        bytesOf({ 0xED, 0xAF, 0xBF, 0xED, 0xB0, 0x80 }),
        bytesOf({ 0xED, 0xAF, 0xBF, 0xED, 0xBF, 0xBF }),
    };
    // Each continuation byte alone; each start byte followed by a space.
    for (int byte = 0x80; byte <= 0xBF; ++byte)
        cases.push_back(bytesOf({ byte }));
    for (int byte = 0xC0; byte <= 0xFD; ++byte)
        cases.push_back(bytesOf({ byte, 0x20 }));
    return cases;
}

// Runs of ASCII before and after, of every length around the eight bytes taken at a time.
constexpr int kLongestRun = 17;

} // namespace

TEST(Utf8Codec, DecodesTheStressTestsValidSequencesAtEveryOffset)
{
    for (const Decoded& c : stressTestValid())
        for (int before = 0; before <= kLongestRun; ++before) {
            const std::string ascii(std::size_t(before), 'a');
            const std::u16string asciiText(std::size_t(before), u'a');
            EXPECT_EQ(decodeUtf8(ascii + c.bytes + ascii), asciiText + c.text + asciiText)
                << testing::PrintToString(c.bytes) << " after " << before;
            EXPECT_EQ(encodeText(asciiText + c.text, TextEncoding::UTF8, Unrepresentable::Fail), ascii + c.bytes);
        }
}

TEST(Utf8Codec, RefusesTheStressTestsMalformedSequencesAtEveryOffset)
{
    for (const std::string& bytes : stressTestMalformed())
        for (int before = 0; before <= kLongestRun; ++before) {
            const std::string ascii(std::size_t(before), 'a');
            EXPECT_FALSE(decodeUtf8(ascii + bytes + ascii).has_value())
                << testing::PrintToString(bytes) << " after " << before;
            EXPECT_FALSE(decodeUtf8(ascii + bytes).has_value()) << testing::PrintToString(bytes) << " at the end";
            std::u16string into(before + bytes.size(), u'x');
            EXPECT_FALSE(Platform::decodeUtf8Into(ascii + bytes, into.data()).has_value());
        }
}

// Every scalar value, encoded as the C library encodes it and decoded back.
TEST(Utf8Codec, EveryCodePointRoundTripsAsTheCLibraryEncodesIt)
{
    std::u16string units;
    for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            continue;
        if (codePoint < 0x10000) {
            units.push_back(char16_t(codePoint));
        } else {
            units.push_back(char16_t(0xD800 + ((codePoint - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
        }
    }
    const std::string expected = iconvUtf16ToUtf8(units);
    ASSERT_FALSE(expected.empty());
    const auto bytes = encodeText(units, TextEncoding::UTF8, Unrepresentable::Fail);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(*bytes == expected);
    const auto decoded = decodeUtf8(expected);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(*decoded == units);

    std::u16string into(expected.size(), u'\0');
    EXPECT_EQ(Platform::decodeUtf8Into(expected, into.data()), units.size());
    into.resize(units.size());
    EXPECT_TRUE(into == units);
    std::string bytesInto(expected.size(), '\0');
    EXPECT_EQ(
        Platform::encodeUtf8Into(units, bytesInto.data(), bytesInto.size(), Unrepresentable::Fail), expected.size());
    EXPECT_TRUE(bytesInto == expected);
}

// Characters are written whole up to the limit, after ASCII runs of every length; a lone
// surrogate is the loss byte, or fails the whole text, wherever it stands.
TEST(Utf8Codec, EncodingStopsAtEveryLimitAfterAsciiRunsOfEveryLength)
{
    struct Piece {
        std::u16string units;
        std::string bytes; // empty: a lone surrogate
    };
    const Piece pieces[]
        = { { u"\u00E9", "\xC3\xA9" }, { u"\u65E5", "\xE6\x97\xA5" }, { u"\U0001F600", "\xF0\x9F\x98\x80" },
              { std::u16string(1, char16_t(0xDC00)), "" }, { std::u16string(1, char16_t(0xD800)), "" } };
    for (const Piece& piece : pieces)
        for (int before = 0; before <= kLongestRun; ++before) {
            const std::u16string text = std::u16string(std::size_t(before), u'a') + piece.units + u"bcdefghij";
            const bool lone = piece.bytes.empty();
            const std::string whole = std::string(std::size_t(before), 'a') + (lone ? "?" : piece.bytes) + "bcdefghij";
            EXPECT_EQ(encodeText(text, TextEncoding::UTF8, Unrepresentable::Fail).has_value(), !lone);
            for (std::size_t limit = 0; limit <= whole.size() + 1; ++limit) {
                // The piece goes whole or not at all; the ASCII around it byte by byte.
                const std::size_t pieceEnd = std::size_t(before) + (lone ? 1 : piece.bytes.size());
                std::size_t kept = std::min(limit, whole.size());
                if (kept > std::size_t(before) && kept < pieceEnd)
                    kept = std::size_t(before);
                EXPECT_EQ(
                    encodeText(text, TextEncoding::UTF8, Unrepresentable::UseLossByte, limit), whole.substr(0, kept))
                    << before << " " << limit;
                // With Fail, a lone surrogate fails the text once everything before it fits.
                const auto strict = encodeText(text, TextEncoding::UTF8, Unrepresentable::Fail, limit);
                if (lone && limit >= std::size_t(before))
                    EXPECT_FALSE(strict.has_value()) << before << " " << limit;
                else
                    EXPECT_EQ(strict, whole.substr(0, kept)) << before << " " << limit;
            }
        }
}
