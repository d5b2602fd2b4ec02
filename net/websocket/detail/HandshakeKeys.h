#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Net::detail {

// The Sec-WebSocket-Accept value for a client's Sec-WebSocket-Key: base64 of the SHA-1 digest of
// the key followed by the protocol's fixed GUID. Empty when the digest cannot be made.
[[nodiscard]] std::string webSocketAcceptKey(std::string_view key);

// The number an old-style (two-key) handshake key stands for: its digits divided by its count of
// white-space characters. 0 when the key has no white space, does not divide evenly or its
// digits overflow.
[[nodiscard]] std::uint32_t draft76KeyNumber(std::string_view key);

// The 16 bytes that answer an old-style handshake: MD5 of both key numbers (big-endian) and the
// 8 body bytes.
[[nodiscard]] std::array<std::uint8_t, 16> draft76Answer(
    std::uint32_t keyNumber1, std::uint32_t keyNumber2, const std::array<std::uint8_t, 8>& key3);

} // namespace Net::detail
