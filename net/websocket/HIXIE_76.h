#pragma once

#include "core/base/FObject.h"
#include "net/websocket/ProtocolHandler.h"

#include <cstdint>
#include <vector>

namespace HTTP::WebSocket {

// The old two-key WebSocket protocol: handshake answered with an MD5 digest, text framed by 0x00
// and 0xFF. One instance serves every connection; only the input thread reads.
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

private:
    std::vector<std::uint8_t> m_scratch;
};

} // namespace HTTP::WebSocket
