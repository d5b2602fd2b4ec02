#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

namespace HTTP::WebSocket {

class Client;
class Message;

// The application side of WebSocket connections.
class Listener : public FUnknown {
public:
    static constexpr FUID iid { 0xF9C4502B, 0xA40A4218, 0x8060ED77, 0x595BD8BF };

    static constexpr std::int32_t kAccept = 0;
    static constexpr std::int32_t kRefuse = 1000; // refuse and ask no further listener
    // Any other answer of acceptClient passes the client to the next listener.

    // On the HTTP worker thread of the upgrade request.
    virtual std::int32_t acceptClient(Client* client) = 0;
    // One whole message, on the input thread: longer work goes to other threads.
    virtual void messageReceived(Message* message) = 0;
    // The client is being removed; its stream is closed after this returns.
    virtual void clientClosed(Client* client) = 0;

protected:
    ~Listener() = default;
};

} // namespace HTTP::WebSocket
