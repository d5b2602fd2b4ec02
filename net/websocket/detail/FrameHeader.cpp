/*
 * Writes the opcode with the final bit, then the payload length in the shortest of its three
 * forms.
 */
#include "net/websocket/detail/FrameHeader.h"

namespace Net::detail {

FrameHeader encodeFrameHeader(Opcode opcode, std::uint64_t payloadLength)
{
    FrameHeader header;
    header.bytes[0] = static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>(opcode));
    std::size_t lengthBytes = 0;
    if (payloadLength <= 125) {
        header.bytes[1] = static_cast<std::uint8_t>(payloadLength);
    } else if (payloadLength <= 0xFFFF) {
        header.bytes[1] = 126;
        lengthBytes = 2;
    } else {
        header.bytes[1] = 127;
        lengthBytes = 8;
    }
    // The highest byte goes first: a length of 300 gives 126, 0x01, 0x2C and a header of 4 bytes.
    for (std::size_t i = 0; i < lengthBytes; ++i)
        header.bytes[2 + i] = static_cast<std::uint8_t>(payloadLength >> (8 * (lengthBytes - 1 - i)));
    header.size = 2 + lengthBytes;
    return header;
}

} // namespace Net::detail
