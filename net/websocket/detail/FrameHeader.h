#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Net::detail {

enum class Opcode : std::uint8_t { Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };

// The head of one unmasked, final frame: 2, 4 or 10 bytes.
struct FrameHeader {
    std::array<std::uint8_t, 10> bytes {};
    std::size_t size = 0;
};

[[nodiscard]] FrameHeader encodeFrameHeader(Opcode opcode, std::uint64_t payloadLength);

} // namespace Net::detail
