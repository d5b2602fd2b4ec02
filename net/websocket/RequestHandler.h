#pragma once

#include "net/http/IRequestHandler.h"

namespace HTTP::WebSocket {

class Listener;
class ProtocolHandler;

// Turns upgrade requests into WebSocket connections; the process has one (the class registry
// creates it by this interface's ID).
class RequestHandler : public IRequestHandler {
public:
    static constexpr FUID iid { 0x9CAF296B, 0x2CCA4D60, 0xA509742D, 0xA7BD67AB };

    // Listeners and protocol handlers are asked in the order added; each keeps a reference.
    virtual void addListener(Listener* listener) = 0;
    virtual void removeListener(Listener* listener) = 0;
    virtual void addProtocolHandler(ProtocolHandler* handler) = 0;
    // Ends every connection; each listener hears clientClosed for its clients.
    virtual void closeAllClients() = 0;

protected:
    ~RequestHandler() = default;
};

} // namespace HTTP::WebSocket
