#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "net/http/IRequestHandler.h"

#include <mutex>

class IBStream;

namespace HTTP {

// Writes every request it sees (request line, then its fields) to a stream and passes it on:
// installed first, it logs everything the server is asked.
//
// Threads: requests of several workers; the lines of one request stay together.
class LoggingRequestHandler : public FObject, public IRequestHandler {
    DECLARE_FOBJECT_CLASS(LoggingRequestHandler, FObject, "LoggingRequestHandler")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    // A reference to the log is held.
    explicit LoggingRequestHandler(IBStream* log);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // Always 1: the request goes on to the next handler.
    std::int32_t handleRequest(
        IRequest& request, IResponse& response, bool& takenOver, MultiThreadedServer* server) override;

private:
    IPtr<IBStream> m_log;
    std::mutex m_lock;
};

} // namespace HTTP
