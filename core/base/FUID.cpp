/*
 * Generates 16-byte IDs, compares them and converts them to and from raw bytes, 32-bit words,
 * hexadecimal text and source code. The bytes in m_data stand in the same order as the digits in
 * the text, so the text forms need no reordering. Both parsers check the length first and then
 * share parsePairs, each with its own table of digit positions. generate and parsePairs work in a
 * local array and copy it only at the end, so a failure leaves the ID as it was.
 */
#include "core/base/FUID.h"

#include "core/detail/HexDigits.h"
#include "platform/Random.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr int kIdSize = 16;
constexpr int kPlainLength = 32;
// 32 digits, 4 hyphens and 2 braces; kBracedTextSize is one more, for the terminating zero.
constexpr int kBracedLength = 38;

// Character positions of the 16 digit pairs in the braced form, counting from the brace.
constexpr int kBracedPairPositions[kIdSize] = { 1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35 };

// Reads the 16 digit pairs that start at the given positions; false when any character is no
// hexadecimal digit. Nothing is written to the ID unless every pair is good.
bool parsePairs(const char* text, const int* positions, std::uint8_t* out)
{
    std::uint8_t parsed[kIdSize];
    for (int i = 0; i < kIdSize; ++i) {
        const int high = Core::detail::HexDigits::valueOf(text[positions[i]]);
        const int low = Core::detail::HexDigits::valueOf(text[positions[i] + 1]);
        if (high < 0 || low < 0)
            return false;
        // For the pair "A7" the digits 10 and 7 give 10 * 16 + 7 = 167, which is 0xA7.
        parsed[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    std::memcpy(out, parsed, kIdSize);
    return true;
}

} // namespace

bool iidEqual(const TUID& first, const TUID& second)
{
    return std::memcmp(first, second, kIdSize) == 0;
}

FUID::FUID(const std::uint8_t* bytes)
{
    assign(bytes);
}

bool FUID::generate()
{
    std::uint8_t random[kIdSize];
    if (!Platform::fillRandomBytes(random, sizeof random))
        return false;
    // Version 4 (random) in the high half of byte 6, the RFC 4122 variant in the top bits of byte 8.
    random[6] = static_cast<std::uint8_t>((random[6] & 0x0F) | 0x40);
    // A random byte 6 of 0xB7 becomes 0x47, and a byte 8 of 0xE5 becomes 0xA5. Since these bits
    // are set, a generated ID is never all zero and isValid holds for it.
    random[8] = static_cast<std::uint8_t>((random[8] & 0x3F) | 0x80);
    std::memcpy(m_data, random, kIdSize);
    return true;
}

FUID& FUID::assign(const FUID& other)
{
    std::memcpy(m_data, other.m_data, kIdSize);
    return *this;
}

FUID& FUID::assign(const std::uint8_t* bytes)
{
    if (bytes)
        std::memcpy(m_data, bytes, kIdSize);
    else
        std::memset(m_data, 0, kIdSize);
    return *this;
}

std::uint32_t FUID::getWord(int offset) const
{
    // Each byte is widened to unsigned 32 bits before its shift; otherwise it would be promoted to
    // a signed int, and a first byte of 0x80 or more would run into the sign bit. Bytes 12 34 56
    // 78 (hexadecimal) give 0x12345678.
    return (std::uint32_t(m_data[offset]) << 24) | (std::uint32_t(m_data[offset + 1]) << 16)
        | (std::uint32_t(m_data[offset + 2]) << 8) | std::uint32_t(m_data[offset + 3]);
}

void FUID::toWords(std::uint32_t& word1, std::uint32_t& word2, std::uint32_t& word3, std::uint32_t& word4) const
{
    word1 = getLong1();
    word2 = getLong2();
    word3 = getLong3();
    word4 = getLong4();
}

void FUID::toBytes(std::uint8_t* out) const
{
    std::memcpy(out, m_data, kIdSize);
}

void FUID::toString(char* buffer) const
{
    if (!buffer)
        return;
    char* out = buffer;
    // Moves out past the 32 digits, so the terminating zero lands at index 32, the last of the
    // kPlainTextSize bytes.
    Core::detail::HexDigits::appendUpper(m_data, kIdSize, out);
    *out = '\0';
}

bool FUID::fromString(const char* text)
{
    static constexpr int kPlainPairPositions[kIdSize] = { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30 };
    // The exact length also keeps parsePairs inside the text: the last pair starts at 30 and reads
    // characters 30 and 31.
    if (!text || std::strlen(text) != kPlainLength)
        return false;
    return parsePairs(text, kPlainPairPositions, m_data);
}

void FUID::toBracedString(char* buffer) const
{
    if (!buffer)
        return;
    char* out = buffer;
    *out++ = '{';
    // The groups take 4, 2, 2, 2 and 6 bytes, 16 in all, and give 8, 4, 4, 4 and 12 digits. Each
    // call moves out on to where the next hyphen or brace goes.
    Core::detail::HexDigits::appendUpper(m_data, 4, out);
    *out++ = '-';
    Core::detail::HexDigits::appendUpper(m_data + 4, 2, out);
    *out++ = '-';
    Core::detail::HexDigits::appendUpper(m_data + 6, 2, out);
    *out++ = '-';
    Core::detail::HexDigits::appendUpper(m_data + 8, 2, out);
    *out++ = '-';
    Core::detail::HexDigits::appendUpper(m_data + 10, 6, out);
    *out++ = '}';
    *out = '\0';
}

bool FUID::fromBracedString(const char* text)
{
    if (!text || std::strlen(text) != kBracedLength)
        return false;
    // Positions 0, 9, 14, 19, 24 and 37, where the braces and hyphens stand, are missing from the
    // table and so are not read.
    return parsePairs(text, kBracedPairPositions, m_data);
}

void FUID::printCode(char* buffer, int form) const
{
    const char* format;
    switch (form) {
    case 0:
        format = "INLINE_UID (0x%08X, 0x%08X, 0x%08X, 0x%08X)";
        break;
    case 1:
        format = "DECLARE_UID (0x%08X, 0x%08X, 0x%08X, 0x%08X)";
        break;
    case 2:
        format = "FUID (0x%08X, 0x%08X, 0x%08X, 0x%08X)";
        break;
    default:
        format = "DECLARE_CLASS_IID (Interface, 0x%08X, 0x%08X, 0x%08X, 0x%08X)";
        break;
    }
    char own[kCodeTextSize];
    char* target = buffer ? buffer : own;
    // One call serves every form because each format takes the same four words in the same order;
    // a new form must do so too. The longest present form fills 78 bytes with its terminating
    // zero, within kCodeTextSize.
    std::snprintf(target, kCodeTextSize, format, getLong1(), getLong2(), getLong3(), getLong4());
    if (!buffer)
        std::printf("%s\n", own);
}

std::strong_ordering operator<=>(const FUID& first, const FUID& second)
{
    // The first differing byte decides, so an ID starting with 0x7F sorts before one starting with
    // 0x80. As the words are read big-endian, comparing the four words in turn would give the same
    // order.
    return std::lexicographical_compare_three_way(
        std::begin(first.m_data), std::end(first.m_data), std::begin(second.m_data), std::end(second.m_data));
}
