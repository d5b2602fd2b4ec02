#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "net/http/IServer.h"
#include "net/http/NHttpRequest.h"
#include "net/http/NHttpResponse.h"

#include <shared_mutex>

#include <atomic>
#include <string>
#include <vector>

namespace HTTP {

class IRequestHandler;
class IResponse;

// The dispatcher of the HTTP server. A request that cannot be read gets 400 "Invalid Request";
// one that no handler answers 400 "Unknown Request" (or the status a handler prepared); both
// close the connection. The connection stays open only for a well-formed HTTP/1.1 request without
// the "close" option in its Connection list, answered by a handler, whose body was read whole; a
// reply to an HTTP/1.0 request or one asking to close says "Connection: close".
class NHttpServerCore : public FObject, public IServer {
    DECLARE_FOBJECT_CLASS(NHttpServerCore, FObject, "NHttpServerCore")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    static constexpr const char* kDefaultServerName = "NHttpServerCore/1.0";

    NHttpServerCore();

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    void setServerName(const char* name) override;
    void addRequestHandler(IRequestHandler* handler) override;
    void removeRequestHandler(IRequestHandler* handler) override;
    std::int32_t handleConnection(FStream& stream, bool& close, bool& takenOver, MultiThreadedServer* server) override;

    // The request and response objects one connection's requests are served with, one after
    // another: each is used again unless someone else still holds it.
    struct Exchange {
        IPtr<NHttpRequest> request;
        IPtr<NHttpResponse> response;
    };
    // Serves one request of the connection as handleConnection does, with the exchange's objects.
    std::int32_t serve(FStream& stream, Exchange& exchange, bool& close, bool& takenOver, MultiThreadedServer* server);

    // How long a request head may take to arrive.
    void setReadTimeoutMs(std::int32_t timeoutMs) { m_readTimeoutMs = timeoutMs; }

private:
    // Names the server in the response.
    void setServerField(NHttpResponse& response) const;
    [[nodiscard]] std::int32_t walkHandlers(
        IRequest& request, IResponse& response, bool& takenOver, MultiThreadedServer* server);

    // Read while a chain is walked; written when handlers or the name change.
    mutable std::shared_mutex m_lock;
    std::string m_serverName = kDefaultServerName;
    std::vector<IPtr<IRequestHandler>> m_handlers;
    std::atomic<std::int32_t> m_readTimeoutMs = NHttpRequest::kDefaultReadTimeoutMs;
};

} // namespace HTTP
