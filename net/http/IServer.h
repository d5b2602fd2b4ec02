#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class FStream;

namespace HTTP {

class IRequestHandler;
class MultiThreadedServer;

// The dispatcher: parses one request from a connection and offers it to the handlers in order.
class IServer : public FUnknown {
public:
    static constexpr FUID iid { 0x5AA4B281, 0xAEEE4BCE, 0x8F75B0C6, 0xABEB7B1D };

    virtual void setServerName(const char* name) = 0;
    // A reference is held; a handler already listed is not added again.
    virtual void addRequestHandler(IRequestHandler* handler) = 0;
    virtual void removeRequestHandler(IRequestHandler* handler) = 0;
    // Serves one request of the connection. close is set when the connection must close after
    // it; takenOver when a handler keeps the connection. 0 when a handler answered.
    virtual std::int32_t handleConnection(FStream& stream, bool& close, bool& takenOver, MultiThreadedServer* server)
        = 0;

protected:
    ~IServer() = default;
};

} // namespace HTTP
