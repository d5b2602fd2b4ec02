#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "net/http/IRequestHandler.h"

#include <string>

namespace RemoteVUX {

class WebAppCatalog;

// Answers "/" (a query part allowed) with a page that links every web app of the catalog: one box
// per app with its first icon and its name, leading to "/" + name + "/" + start URL. Names, start
// URLs and icon sources are HTML-escaped. With no app, "/" is answered 404 "Request Not Found" by
// the server once no later handler took it. Every other path is not this handler's.
//
// Threads: requests on the server's workers, in parallel; the catalog is only read.
class StartPageRequestHandler : public FObject, public HTTP::IRequestHandler {
    DECLARE_FOBJECT_CLASS(StartPageRequestHandler, FObject, "StartPageRequestHandler")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    static constexpr const char* kContentType = "text/html; charset=utf-8";

    // The catalog is kept (a reference).
    explicit StartPageRequestHandler(WebAppCatalog* catalog);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    std::int32_t handleRequest(HTTP::IRequest& request, HTTP::IResponse& response, bool& takenOver,
        HTTP::MultiThreadedServer* server) override;

    // The page for the catalog's apps.
    [[nodiscard]] static std::string buildPage(WebAppCatalog& catalog);
    // Whether a request target names the page: "/" once its query is cut, its escapes decoded,
    // backslashes turned into "/" and parent segments resolved.
    [[nodiscard]] static bool isStartPageTarget(const char* target);

private:
    IPtr<WebAppCatalog> m_catalog;
};

} // namespace RemoteVUX
