#include "WebSocketEcho.h"

#include "net/websocket/Client.h"
#include "net/websocket/Message.h"

#include <cstring>

namespace NetDemo {

ResultCode WebSocketEcho::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<HTTP::WebSocket::Listener>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

std::int32_t WebSocketEcho::acceptClient(HTTP::WebSocket::Client* client)
{
    return std::strcmp(client->getPath(), kPath) == 0 ? kAccept : 1;
}

void WebSocketEcho::messageReceived(HTTP::WebSocket::Message* message)
{
    // A failed echo ends the connection on the peer's side; nothing is left to do here.
    static_cast<void>(message->getClient()->sendText(message->getText()));
}

} // namespace NetDemo
