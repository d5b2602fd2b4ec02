#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class FStream;

namespace HTTP {
class IRequest;
class IResponse;
} // namespace HTTP

namespace HTTP::WebSocket {

class Client;
class Listener;

// One WebSocket protocol version: its opening handshake, its frames, its close.
class ProtocolHandler : public FUnknown {
public:
    static constexpr FUID iid { 0x591DFD21, 0xD52543BD, 0xA4DCAA16, 0x96AD6CDC };

    static constexpr std::int32_t kOk = 0;
    static constexpr std::int32_t kNotMine = 1; // handshake: not this version, or the handshake failed
    static constexpr std::int32_t kMissing = 2;

    // kOk once the handshake was recognised and its 101 answer sent. The answer carries the fields
    // the caller set on the response before (the one sub-protocol chosen from the offer).
    [[nodiscard]] virtual std::int32_t handshake(IRequest* request, IResponse* response) = 0;
    // Consumes count waiting bytes of the stream and hands each whole message to the listener.
    // kOk: keep reading; anything else ends the connection.
    [[nodiscard]] virtual std::int32_t read(FStream* stream, std::int32_t count, Client* client, Listener* listener)
        = 0;
    // One message each; kOk when written. Called under the client's lock.
    virtual std::int32_t sendText(FStream* stream, const char* text, Client* client) = 0;
    virtual std::int32_t sendData(FStream* stream, const void* data, std::int32_t length, Client* client) = 0;
    // Sends the close frame and marks the connection's reader closed. The client may be null.
    virtual std::int32_t close(FStream* stream, Client* client) = 0;

protected:
    ~ProtocolHandler() = default;
};

} // namespace HTTP::WebSocket
