#pragma once

#include "core/base/FObject.h"
#include "net/websocket/Listener.h"

namespace NetDemo {

// Takes the WebSocket clients of "/ws" and sends every text message back.
class WebSocketEcho : public FObject, public HTTP::WebSocket::Listener {
    DECLARE_FOBJECT_CLASS(WebSocketEcho, FObject, "WebSocketEcho")
    DECLARE_FOBJECT_REFCOUNT(FObject)

public:
    static constexpr const char* kPath = "/ws";

    ResultCode queryInterface(const TUID& iid, void** object) override;
    std::int32_t acceptClient(HTTP::WebSocket::Client* client) override;
    void messageReceived(HTTP::WebSocket::Message* message) override;
    void clientClosed(HTTP::WebSocket::Client*) override { }
};

} // namespace NetDemo
