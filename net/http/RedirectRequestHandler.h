#pragma once

#include "core/base/FObject.h"
#include "net/http/IRequestHandler.h"

#include <string>
#include <vector>

namespace HTTP {

// Answers listed request paths with 303 "See Other" to their targets on the host the client
// named. A Host field that is not a plain host name or address with an optional port is not
// reflected: such a request is not this handler's.
//
// Threads: the list is filled before the handler serves; serving changes nothing.
class RedirectRequestHandler : public FObject, public IRequestHandler {
    DECLARE_FOBJECT_CLASS(RedirectRequestHandler, FObject, "RedirectRequestHandler")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    struct Redirect {
        std::string requestPath;
        std::string targetPath;
    };

    RedirectRequestHandler() = default;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    void addRedirect(std::string requestPath, std::string targetPath);

    std::int32_t handleRequest(
        IRequest& request, IResponse& response, bool& takenOver, MultiThreadedServer* server) override;

private:
    std::vector<Redirect> m_redirects;
};

} // namespace HTTP
