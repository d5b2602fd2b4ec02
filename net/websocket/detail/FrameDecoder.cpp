/*
 * Decodes frames with a stage machine whose state lives in members, so a frame may be cut at any
 * byte between two calls. Once the length is known, lengthKnown checks it and reserves memory;
 * after the last payload byte, frameComplete delivers and goes back to the header stage. Data
 * collects in m_message across fragments while control payloads have an array of their own, so a
 * ping between two fragments leaves the message intact. Any result but More leaves the remaining
 * bytes unread.
 */
#include "net/websocket/detail/FrameDecoder.h"

#include "net/websocket/detail/Utf8.h"

#include <algorithm>

namespace Net::detail {

namespace {

constexpr std::uint8_t kOpContinuation = 0x0;
constexpr std::uint8_t kOpText = 0x1;
constexpr std::uint8_t kOpClose = 0x8;
constexpr std::uint8_t kOpPing = 0x9;
constexpr std::uint8_t kOpPong = 0xA;
constexpr std::uint64_t kMaxControlPayload = 125;

} // namespace

DecodeResult FrameDecoder::feed(const std::uint8_t* bytes, std::size_t count, FrameSink& sink)
{
    std::size_t at = 0;
    // The second condition completes an empty payload when its header used up the input: after an
    // unmasked ping, 0x89 0x00, at equals count and 0 of 0 bytes are received.
    while (at < count || (m_stage == Stage::Payload && m_frameReceived == m_frameLength)) {
        switch (m_stage) {
        case Stage::Closed:
            return DecodeResult::Closed;
        case Stage::Header: {
            const std::uint8_t byte = bytes[at++];
            // The top bit marks the last fragment, the next three are reserved and the low four
            // are the opcode: 0x81 is a whole text message, 0x01 its first fragment.
            m_final = (byte & 0x80) != 0;
            m_opcode = byte & 0x0F;
            if ((byte & 0x70) != 0)
                return DecodeResult::ProtocolError;
            // A close takes effect at its first byte; its length and payload are not read. Later
            // calls answer Closed.
            if (m_opcode == kOpClose) {
                m_stage = Stage::Closed;
                return DecodeResult::PeerClosed;
            }
            m_control = m_opcode == kOpPing || m_opcode == kOpPong;
            if (!m_control && m_opcode != kOpContinuation && m_opcode != kOpText)
                return DecodeResult::ProtocolError;
            if (m_control && !m_final)
                return DecodeResult::ProtocolError;
            m_stage = Stage::Length;
            break;
        }
        case Stage::Length: {
            const std::uint8_t byte = bytes[at++];
            m_masked = (byte & 0x80) != 0;
            const std::uint8_t length = byte & 0x7F;
            // Up to 125 the value is the length itself; 126 and 127 announce two or eight length
            // bytes.
            if (length >= 126) {
                m_extendedLengthBytes = length == 126 ? 2 : 8;
                m_collectedCount = 0;
                m_stage = Stage::ExtendedLength;
                break;
            }
            m_frameLength = length;
            if (const auto result = lengthKnown(); result != DecodeResult::More)
                return result;
            break;
        }
        case Stage::ExtendedLength:
            m_collected[m_collectedCount++] = bytes[at++];
            if (m_collectedCount == m_extendedLengthBytes) {
                m_frameLength = 0;
                // The highest byte comes first: 0x01 0x00 makes 256.
                for (std::size_t i = 0; i < m_extendedLengthBytes; ++i)
                    m_frameLength = (m_frameLength << 8) | m_collected[i];
                if (const auto result = lengthKnown(); result != DecodeResult::More)
                    return result;
            }
            break;
        case Stage::MaskKey:
            m_maskKey[m_collectedCount++] = bytes[at++];
            if (m_collectedCount == m_maskKey.size())
                m_stage = Stage::Payload;
            break;
        case Stage::Payload: {
            const auto wanted = static_cast<std::size_t>(m_frameLength - m_frameReceived);
            const std::size_t taken = std::min(wanted, count - at);
            // Data is unmasked straight into the memory reserved behind the fill, so the fill size
            // may move only after the copy.
            std::uint8_t* target
                = m_control ? m_controlPayload.data() + m_frameReceived : m_message.data() + m_message.fillSize();
            for (std::size_t i = 0; i < taken; ++i) {
                // The key position counts from the start of the frame, not of this piece: if 5
                // bytes came earlier, the next one uses key byte 5 % 4 = 1.
                const std::uint8_t key = m_masked ? m_maskKey[(m_frameReceived + i) % 4] : 0;
                target[i] = bytes[at + i] ^ key;
            }
            at += taken;
            m_frameReceived += taken;
            if (!m_control)
                static_cast<void>(m_message.setFillSize(
                    m_message.fillSize() + static_cast<std::uint32_t>(taken))); // reserved in lengthKnown
            if (m_frameReceived == m_frameLength) {
                if (const auto result = frameComplete(sink); result != DecodeResult::More)
                    return result;
            }
            break;
        }
        }
    }
    return m_stage == Stage::Closed ? DecodeResult::Closed : DecodeResult::More;
}

DecodeResult FrameDecoder::lengthKnown()
{
    if (m_control) {
        // This bound also keeps the payload within the 125 bytes of m_controlPayload.
        if (m_frameLength > kMaxControlPayload)
            return DecodeResult::ProtocolError;
    } else {
        // Checked before any memory is taken: an announced length is not trusted.
        const std::uint64_t held = m_message.fillSize();
        // Every earlier fragment passed this test, so held is within the limit and the subtraction
        // cannot wrap. With 10 MiB held, a further 7 MiB is refused.
        if (m_frameLength > kMaxMessageBytes - held)
            return DecodeResult::TooLarge;
        // One more byte for the terminating zero.
        if (!m_message.grow(static_cast<std::uint32_t>(held + m_frameLength + 1)))
            return DecodeResult::TooLarge;
    }
    m_frameReceived = 0;
    // The mask key is counted with the same member that the extended length has just run up to 2
    // or 8.
    m_collectedCount = 0;
    m_stage = m_masked ? Stage::MaskKey : Stage::Payload;
    return DecodeResult::More;
}

DecodeResult FrameDecoder::frameComplete(FrameSink& sink)
{
    // Copied because startFrame clears the control flag; m_frameLength survives it and is used
    // below. startFrame comes before the sink's calls, so a close() made from inside the sink is
    // not overwritten by the header stage.
    const bool control = m_control;
    const bool final = m_final;
    const std::uint8_t opcode = m_opcode;
    startFrame();
    if (control) {
        // A pong is consumed without telling the sink.
        if (opcode == kOpPing)
            sink.ping(m_controlPayload.data(), static_cast<std::size_t>(m_frameLength));
        return DecodeResult::More;
    }
    if (!final)
        return DecodeResult::More;
    // Checked on the joined message, since a fragment may end in the middle of a character.
    if (!isValidUtf8(m_message.data(), m_message.fillSize()))
        return DecodeResult::InvalidUtf8;
    static_cast<void>(m_message.put(std::uint8_t { 0 })); // room was reserved in lengthKnown
    sink.textMessage(m_message);
    // The sink may have taken the memory, so the next message starts with a fresh buffer.
    m_message = Buffer();
    return DecodeResult::More;
}

void FrameDecoder::startFrame()
{
    m_stage = Stage::Header;
    m_masked = false;
    m_control = false;
    m_collectedCount = 0;
}

} // namespace Net::detail
