#pragma once

#include "core/base/FObject.h"
#include "net/websocket/ProtocolHandler.h"

#include <cstdint>

namespace HTTP::WebSocket {

// The old two-key WebSocket protocol: handshake answered with an MD5 digest, text framed by 0x00
// and 0xFF. One instance serves every connection; a connection is read by one input thread at a
// time.
class HIXIE_76 : public FObject, public ProtocolHandler {
    DECLARE_FOBJECT_CLASS(HIXIE_76, FObject, "HIXIE_76")
    DECLARE_FOBJECT_REFCOUNT(FObject)

public:
    static constexpr std::int32_t kNoBinary = 501;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    [[nodiscard]] std::int32_t handshake(IRequest* request, IResponse* response) override;
    [[nodiscard]] std::int32_t read(FStream* stream, std::int32_t count, Client* client, Listener* listener) override;
    std::int32_t sendText(FStream* stream, const char* text, Client* client) override;
    // This protocol carries no binary messages: kNoBinary, nothing written.
    std::int32_t sendData(FStream* stream, const void* data, std::int32_t length, Client* client) override;
    std::int32_t close(FStream* stream, Client* client) override;
};

} // namespace HTTP::WebSocket
