/*
 * Turns bytes into Base64 text and back, with overloads that rewrite a String. Encoding walks the
 * input three bytes at a time. Decoding first checks and cuts off the padding, then looks each
 * character up in a table built from the alphabet at compile time and gathers the 6-bit values
 * into bytes. The String forms go through the byte forms and assign the result only once it is
 * complete.
 */
#include "files/text/Base64.h"

#include "core/text/String.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kNotInAlphabet = 0xFF;

// The inverse of kAlphabet: "A" maps to 0 and "/" to 63. Values stay below 64, so the 0xFF marker
// cannot clash with one.
constexpr std::array<std::uint8_t, 256> makeDecodingTable()
{
    std::array<std::uint8_t, 256> table {};
    table.fill(kNotInAlphabet);
    for (std::size_t value = 0; value < kAlphabet.size(); ++value)
        table[static_cast<std::uint8_t>(kAlphabet[value])] = static_cast<std::uint8_t>(value);
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecodingTable = makeDecodingTable();

std::uint8_t decodedValue(char character)
{
    // char may be signed: without the cast a byte from 0x80 up could become a negative index.
    return kDecodingTable[static_cast<std::uint8_t>(character)];
}

// The text without its padding, when the padding is sound: at most two "=", all at the end.
std::optional<std::string_view> withoutPadding(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    const std::size_t firstPad = text.find('=');
    if (firstPad == std::string_view::npos)
        return text;
    // As the length is a multiple of 4, the last group keeps 2, 3 or 4 digits: "QQ==" gives "QQ",
    // while "Q===" is refused.
    if (text.size() - firstPad > 2 || text.find_first_not_of('=', firstPad) != std::string_view::npos)
        return std::nullopt;
    return text.substr(0, firstPad);
}

} // namespace

std::string base64Encode(const void* bytes, std::size_t count)
{
    const auto* input = static_cast<const std::uint8_t*>(bytes);
    std::string encoded((count + 2) / 3 * 4, '=');
    std::size_t out = 0;
    for (std::size_t in = 0; in < count; in += 3) {
        const std::size_t taken = std::min<std::size_t>(3, count - in);
        // A last lone byte 0x4D makes the group 0x4D0000, whose top two 6-bit values are 19 and
        // 16: "TQ==".
        std::uint32_t group = std::uint32_t(input[in]) << 16;
        if (taken > 1)
            group |= std::uint32_t(input[in + 1]) << 8;
        if (taken > 2)
            group |= input[in + 2];
        // taken bytes give taken + 1 characters; the rest stay "=".
        for (std::size_t i = 0; i <= taken; ++i)
            encoded[out + i] = kAlphabet[(group >> (18 - 6 * i)) & 0x3F];
        out += 4;
    }
    return encoded;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text)
{
    const std::optional<std::string_view> digits = withoutPadding(text);
    if (!digits)
        return std::nullopt;
    std::vector<std::uint8_t> decoded;
    decoded.reserve(digits->size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (const char character : *digits) {
        const std::uint8_t value = decodedValue(character);
        if (value == kNotInAlphabet)
            return std::nullopt;
        bits = (bits << 6) | value;
        bitCount += 6;
        // For "TQ" the values 19 and 16 make 1232 in 12 bits; shifted right by 4 that is the byte
        // 77. The 4 bits left at the end yield no byte.
        if (bitCount >= 8) {
            bitCount -= 8;
            decoded.push_back(static_cast<std::uint8_t>(bits >> bitCount));
        }
    }
    return decoded;
}

bool base64Encode(String& text)
{
    if (text.isEmpty())
        return false;
    // Fetched before length() is asked, since the conversion to 8-bit text may change the length.
    const char* bytes = text.text8();
    const std::string encoded = base64Encode(bytes, std::size_t(text.length()));
    text.assign(encoded.data(), static_cast<std::int32_t>(encoded.size()), false);
    return text.length() == static_cast<std::int32_t>(encoded.size());
}

bool base64Decode(String& text)
{
    if (text.isEmpty())
        return false;
    String narrow(text); // converted apart, so that a refused text stays as it was
    const char* digits = narrow.text8();
    const std::optional<std::vector<std::uint8_t>> decoded
        = base64Decode(std::string_view(digits, std::size_t(narrow.length())));
    if (!decoded)
        return false;
    const auto length = static_cast<std::int32_t>(decoded->size());
    text.assign(reinterpret_cast<const char*>(decoded->data()), length, false);
    return text.length() == length;
}

bool base64DecodeChar(char& character)
{
    const std::uint8_t value = decodedValue(character);
    if (value == kNotInAlphabet)
        return false;
    character = static_cast<char>(value);
    return true;
}
