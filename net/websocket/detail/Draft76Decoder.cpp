/*
 * Splits one connection's bytes into old-style frames and hands each to the sink as a text message
 * with a zero byte appended. Stage and payload are kept between calls, so a text frame may arrive
 * in pieces, whereas a length-prefixed payload must end within the call that completes its length.
 */
#include "net/websocket/detail/Draft76Decoder.h"

#include "net/websocket/detail/FrameDecoder.h"

#include <cstring>

namespace Net::detail {

Draft76Decoder::Result Draft76Decoder::feed(const std::uint8_t* bytes, std::size_t count, FrameSink& sink)
{
    for (std::size_t at = 0; at < count; ++at) {
        const std::uint8_t byte = bytes[at];
        switch (m_stage) {
        case Stage::Between:
            if (byte == 0x00) {
                m_stage = Stage::Text;
            } else if (byte == 0xFF) {
                m_stage = Stage::AfterFF;
            } else if (byte >= 0x80) {
                m_stage = Stage::Length;
                m_length = 0;
            } else {
                return Result::End;
            }
            break;
        case Stage::Text: {
            // The run up to the end marker (or to the end of the bytes) goes in at once.
            const auto* end = static_cast<const std::uint8_t*>(std::memchr(bytes + at, 0xFF, count - at));
            const std::size_t run = (end != nullptr ? end : bytes + count) - (bytes + at);
            // The payload never grows past kMaxTextBytes, so the subtraction cannot wrap. The
            // limit covers the whole frame, not just this piece.
            if (run > kMaxTextBytes - m_payload.fillSize()
                || !m_payload.put(bytes + at, static_cast<std::uint32_t>(run)))
                return Result::End;
            at += run;
            if (end != nullptr)
                deliver(sink);
            else
                --at; // the loop's step lands on count
            break;
        }
        // Any byte after 0xFF ends the connection, whatever its value.
        case Stage::AfterFF:
            return Result::End;
        case Stage::Length: {
            // Seven bits per byte, the high bit meaning that more follow: 0x81 0x02 gives 1 * 128
            // + 2 = 130. Testing the limit at each byte keeps the sum from overflowing.
            m_length = m_length * 128 + (byte & 0x7F);
            if (m_length > kMaxFrameBytes)
                return Result::End;
            if ((byte & 0x80) != 0)
                break;
            // The payload must already be here, whole.
            if (static_cast<std::uint64_t>(m_length) > count - at - 1)
                return Result::End;
            if (!m_payload.put(bytes + at + 1, static_cast<std::uint32_t>(m_length)))
                return Result::End;
            at += static_cast<std::size_t>(m_length);
            deliver(sink);
            break;
        }
        case Stage::Closed:
            break;
        }
    }
    return m_stage == Stage::Closed ? Result::End : Result::More;
}

void Draft76Decoder::deliver(FrameSink& sink)
{
    // If the zero does not fit, the message is dropped rather than delivered unterminated.
    if (m_payload.put(std::uint8_t { 0 }))
        sink.textMessage(m_payload);
    m_payload = Buffer();
    m_stage = Stage::Between;
}

} // namespace Net::detail
