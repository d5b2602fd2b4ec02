/*
 * Computes the proof a server returns in either handshake: SHA-1 and Base64 over the client's key,
 * or MD5 over two key numbers and eight further bytes. In the older form, draft76KeyNumber
 * supplies the numbers that draft76Answer packs.
 */
#include "net/websocket/detail/HandshakeKeys.h"

#include "files/text/Base64.h"
#include "files/text/Md5.h"

#include <algorithm>

#include <openssl/sha.h>

#include <cctype>
#include <charconv>

namespace Net::detail {

namespace {

// Fixed by the protocol: the client computes with the same text, so one changed character would
// fail the handshake.
constexpr std::string_view kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

void putBigEndian(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 3; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

} // namespace

std::string webSocketAcceptKey(std::string_view key)
{
    std::string text(key);
    text += kAcceptGuid;
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest {};
    // The key is hashed as the text it came as, without decoding it. An empty result means the
    // hash failed.
    if (SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data()) == nullptr)
        return {};
    return base64Encode(digest.data(), digest.size());
}

// The digits form one number, which is divided by the count of spaces: "1a 2 0" gives 120 / 2 =
// 60. No digits, no spaces, an overflow or a remainder gives 0.
std::uint32_t draft76KeyNumber(std::string_view key)
{
    std::string digits;
    std::int64_t spaces = 0;
    for (const char character : key) {
        const auto byte = static_cast<unsigned char>(character);
        if (std::isdigit(byte) != 0)
            digits += character;
        else if (std::isspace(byte) != 0)
            ++spaces;
    }
    std::int64_t number = 0;
    if (spaces == 0 || digits.empty())
        return 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || number % spaces != 0)
        return 0;
    return static_cast<std::uint32_t>(number / spaces);
}

std::array<std::uint8_t, 16> draft76Answer(
    std::uint32_t keyNumber1, std::uint32_t keyNumber2, const std::array<std::uint8_t, 8>& key3)
{
    // The layout is fixed: four bytes for each number, highest byte first, then the eight bytes of
    // key3.
    std::array<std::uint8_t, 16> challenge {};
    putBigEndian(challenge.data(), keyNumber1);
    putBigEndian(challenge.data() + 4, keyNumber2);
    std::copy(key3.begin(), key3.end(), challenge.begin() + 8);
    return computeMd5(challenge.data(), challenge.size());
}

} // namespace Net::detail
