#pragma once

#include "core/base/FObject.h"
#include "net/websocket/ProtocolHandler.h"
#include "net/websocket/detail/FrameHeader.h"

#include <cstdint>

namespace HTTP::WebSocket {

class HYBI_ConnectionState;

// WebSocket protocol version 13: the key-and-accept handshake and its frames. One instance serves
// every connection; a connection is read by one input thread at a time.
class HYBI_17 : public FObject, public ProtocolHandler {
    DECLARE_FOBJECT_CLASS(HYBI_17, FObject, "HYBI_17")
    DECLARE_FOBJECT_REFCOUNT(FObject)

public:
    static constexpr std::int32_t kShortRead = 4;
    static constexpr std::int32_t kTooLong = -1;
    static constexpr std::int32_t kWriteFailed = 1;
    static constexpr std::uint16_t kUnsupportedData = 1003;
    static constexpr std::uint16_t kMessageTooBig = 1009;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    [[nodiscard]] std::int32_t handshake(IRequest* request, IResponse* response) override;
    [[nodiscard]] std::int32_t read(FStream* stream, std::int32_t count, Client* client, Listener* listener) override;
    std::int32_t sendText(FStream* stream, const char* text, Client* client) override;
    std::int32_t sendData(FStream* stream, const void* data, std::int32_t length, Client* client) override;
    std::int32_t close(FStream* stream, Client* client) override;

    // One final, unmasked frame: 0 written; 2 no stream; kTooLong above 2^31 - 1 bytes;
    // kWriteFailed when the stream took less.
    static std::int32_t writeFrame(
        FStream* stream, Net::detail::Opcode opcode, const void* payload, std::uint64_t length);

private:
    // Writes a frame from the input thread, unless a sender holds the connection right now: then
    // a pong waits for that sender, a close answer waits a moment for it, anything else is dropped.
    void writeFromReader(FStream* stream, Client* client, HYBI_ConnectionState& state, Net::detail::Opcode opcode,
        const std::uint8_t* payload, std::size_t length);
    static void writePendingPong(FStream* stream, Client* client);
};

} // namespace HTTP::WebSocket
