#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

namespace HTTP {

class IRequest;
class IResponse;
class MultiThreadedServer;

// One link of a server's handler chain. Runs on a worker thread, in parallel with other
// connections' requests.
class IRequestHandler : public FUnknown {
public:
    static constexpr FUID iid { 0x9A1C3A09, 0x10C94C18, 0xB80A5E55, 0x0119EEDE };

    static constexpr std::int32_t kHandled = 0;   // the response is complete (sent or to be sent)
    static constexpr std::int32_t kNotMine = 1;   // the next handler is asked
    // Any other value ends the chain as a failure.

    // A handler that keeps the connection for itself (an upgrade) sets takenOver.
    virtual std::int32_t handleRequest(
        IRequest& request, IResponse& response, bool& takenOver, MultiThreadedServer* server)
        = 0;

protected:
    ~IRequestHandler() = default;
};

} // namespace HTTP
