#pragma once

#include "core/memory/Buffer.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Net::detail {

// Where a FrameDecoder hands what it decoded.
class FrameSink {
public:
    // One whole text message: the payload followed by one zero byte. The sink may take the memory.
    virtual void textMessage(Buffer& payloadAndZero) = 0;
    // A ping's payload (at most 125 bytes), to be answered with a pong.
    virtual void ping(const std::uint8_t* payload, std::size_t size) = 0;

protected:
    ~FrameSink() = default;
};

enum class DecodeResult {
    More, // everything consumed; the connection goes on
    PeerClosed, // a close frame arrived
    ProtocolError, // reserved bit or opcode, binary data, a malformed control frame
    TooLarge, // the message would exceed kMaxMessageBytes
    InvalidUtf8, // a text message is not UTF-8
    Closed, // the decoder was closed before
};

// Decodes the frames of one connection as their bytes arrive, in pieces of any size. Masked and
// unmasked frames are both accepted; fragments join into one message; a message's size is checked
// before memory is taken for it.
class FrameDecoder {
public:
    static constexpr std::uint64_t kMaxMessageBytes = 16u * 1024 * 1024;

    [[nodiscard]] DecodeResult feed(const std::uint8_t* bytes, std::size_t count, FrameSink& sink);
    void close() { m_stage = Stage::Closed; }
    [[nodiscard]] bool isClosed() const { return m_stage == Stage::Closed; }

private:
    enum class Stage { Header, Length, ExtendedLength, MaskKey, Payload, Closed };

    [[nodiscard]] DecodeResult lengthKnown();
    [[nodiscard]] DecodeResult frameComplete(FrameSink& sink);
    void startFrame();

    Stage m_stage = Stage::Header;
    bool m_final = false;
    bool m_masked = false;
    bool m_control = false;
    std::uint8_t m_opcode = 0;
    std::array<std::uint8_t, 8> m_collected {};
    std::size_t m_collectedCount = 0;
    std::size_t m_extendedLengthBytes = 0;
    std::array<std::uint8_t, 4> m_maskKey {};
    std::uint64_t m_frameLength = 0;
    std::uint64_t m_frameReceived = 0;
    std::array<std::uint8_t, 125> m_controlPayload {};
    Buffer m_message;
};

} // namespace Net::detail
