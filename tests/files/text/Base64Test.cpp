/*
 * Checks the Base64 functions in their two forms. The pointer and length form returns a
 * std::string and decodes into an optional, while the String form replaces the text in place and
 * answers a bool. Both are held to the same RFC vectors and the same malformed texts, and a
 * refused String must keep its content. The single-character decoder is checked on its own.
 */
#include "files/text/Base64.h"

#include "core/text/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Vector {
    std::string bytes;
    std::string encoded;
};

// RFC 4648, section 10.
const std::vector<Vector> kRfc4648Vectors = {
    { "", "" },
    { "f", "Zg==" },
    { "fo", "Zm8=" },
    { "foo", "Zm9v" },
    { "foob", "Zm9vYg==" },
    { "fooba", "Zm9vYmE=" },
    { "foobar", "Zm9vYmFy" },
};

std::string bytesOf(const std::vector<std::uint8_t>& bytes)
{
    return { bytes.begin(), bytes.end() };
}

// The length is taken from the String, not from a zero byte, so decoded binary data is compared in
// full.
std::string textOf(String& text)
{
    return { text.text8(), std::size_t(text.length()) };
}

TEST(Base64, EncodesAndDecodesTheRfcVectors)
{
    // Empty input is valid in this form: it encodes to "" and decodes to an optional that holds no
    // bytes.
    for (const Vector& v : kRfc4648Vectors) {
        EXPECT_EQ(base64Encode(v.bytes.data(), v.bytes.size()), v.encoded) << v.bytes;
        const auto decoded = base64Decode(v.encoded);
        ASSERT_TRUE(decoded.has_value()) << v.encoded;
        EXPECT_EQ(bytesOf(*decoded), v.bytes);
    }
}

TEST(Base64, StringFormsFollowTheRfcVectorsAndRefuseEmptyText)
{
    // One String goes from bytes to Base64 and back. Empty text answers false both times, unlike
    // in the other form, and stays empty.
    for (const Vector& v : kRfc4648Vectors) {
        String text(v.bytes.c_str());
        ASSERT_EQ(base64Encode(text), !v.bytes.empty()) << v.bytes;
        EXPECT_EQ(textOf(text), v.encoded);
        ASSERT_EQ(base64Decode(text), !v.bytes.empty()) << v.encoded;
        EXPECT_EQ(textOf(text), v.bytes);
    }
}

TEST(Base64, EncodesADigestHoldingZeroBytes)
{
    // The lengths are given because the second byte is already zero. The first group b3 00 4f
    // splits into 44, 48, 1 and 15, which gives "swBP"; twenty bytes leave a last group of two,
    // hence the single padding character.
    const std::string digest("\xb3\x00\x4f\x2c\xc0\x62\x4f\x16\x90\xf6\x46\x06\xcf\x38\x00\x45\xb2\xbe\xc4\x00", 20);
    const std::string expected = "swBPLMBiTxaQ9kYGzzgARbK+xAA="; // Python's base64 module
    EXPECT_EQ(base64Encode(digest.data(), digest.size()), expected);

    String text(digest.data(), 20, false);
    ASSERT_TRUE(base64Encode(text));
    EXPECT_EQ(textOf(text), expected);
    ASSERT_TRUE(base64Decode(text));
    EXPECT_EQ(text.length(), 20);
    EXPECT_EQ(textOf(text), digest);
}

TEST(Base64, RefusesMalformedTextAndLeavesTheStringAsItWas)
{
    const std::vector<std::string> malformed = {
        "QQ=A", // padding followed by a digit
        "QQ=", // length not a multiple of 4
        "Q!==", // a character outside the alphabet
        "Q===", // three padding characters cannot end a group
        "====",
        "QQ==QQ==", // padding inside the text
        "Zm9v\nYg==", // line breaks are not part of the alphabet
        "Zm9-", // the URL-safe alphabet is another one
        "Zm9_", std::string("Zm\0v", 4), // a zero byte does not end the text early
    };
    for (const std::string& text : malformed) {
        EXPECT_FALSE(base64Decode(text).has_value()) << text;
        String held(text.data(), std::int32_t(text.size()), false);
        EXPECT_FALSE(base64Decode(held)) << text;
        EXPECT_EQ(textOf(held), text);
    }
}

TEST(Base64, DecodesAWideStringWithoutChangingItWhenRefused)
{
    String wide(u"QUJD");
    // The digits are 16, 20, 9 and 3, which join to the bytes 0x41, 0x42 and 0x43.
    ASSERT_TRUE(base64Decode(wide));
    EXPECT_EQ(textOf(wide), "ABC");

    String refused(u"QQ=A");
    EXPECT_FALSE(base64Decode(refused));
    // A refused text must still be wide; narrowing it before the check would already have changed
    // it.
    ASSERT_TRUE(refused.isWide());
    EXPECT_EQ(std::u16string(refused.text16()), u"QQ=A");
}

TEST(Base64, DecodesSingleCharacters)
{
    // These are the first and last characters of each range of the alphabet, where a wrong bound
    // would show. The value replaces the character in place.
    const std::vector<std::pair<char, int>> values
        = { { 'A', 0 }, { 'Z', 25 }, { 'a', 26 }, { 'z', 51 }, { '0', 52 }, { '9', 61 }, { '+', 62 }, { '/', 63 } };
    for (const auto& [character, value] : values) {
        char c = character;
        EXPECT_TRUE(base64DecodeChar(c)) << character;
        EXPECT_EQ(c, value) << character;
    }
    // Padding is no digit, so '=' is refused too. Where char is signed, '\x80' and '\xff' are
    // negative and cannot index a table as they are.
    for (const char other : { '=', '-', '_', ' ', '\0', '*', '\x80', '\xff' }) {
        char c = other;
        EXPECT_FALSE(base64DecodeChar(c)) << int(other);
        EXPECT_EQ(c, other);
    }
}

TEST(Base64, EncodesEveryByteValueAndDecodesItBack)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    // 37 leaves 1 when divided by 3, so successive lengths end in a full group, one spare byte and
    // two spare bytes in turn.
    for (std::size_t length = 0; length <= all.size(); length += 37) {
        const std::string encoded = base64Encode(all.data(), length);
        // Each started group of three bytes becomes four characters: 37 bytes give 39 / 3 * 4 =
        // 52.
        EXPECT_EQ(encoded.size(), (length + 2) / 3 * 4);
        const auto decoded = base64Decode(encoded);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(bytesOf(*decoded), all.substr(0, length));
    }
}

} // namespace
