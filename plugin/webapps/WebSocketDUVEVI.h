#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "net/http/IFileRequestModifier.h"

#include <cstdint>

namespace HTTP {
class MultiThreadedServer;
}

namespace RemoteVUX {

class WebAppCatalog;

// The web-app host the device owns. Made before the node manager first starts, it chooses the
// WebSocket binding (with kWorkerThreads workers) for it; once the manager runs, startWebApps
// puts on the binding's server, after the binding's own handlers: one redirect handler ("/" +
// name to "/" + name + "/" + start URL, 303), one file handler per web app (its mounted archive
// under "/" + name, no folder listings) and last the start page that links every app.
//
// As the file handlers' modifier it allows every file and names the Content-Type of ".html",
// ".xml", ".js" and ".css" files; other files get their file type's.
//
// Threads: made and started on the main thread; the modifier's questions come on the server's
// workers and only read constant tables.
class WebSocketDUVEVI : public FObject, public HTTP::IFileRequestModifier {
    DECLARE_FOBJECT_CLASS(WebSocketDUVEVI, FObject, "WebSocketDUVEVI")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    static constexpr const char* kBindingClassName = "WebSocketBinding";
    static constexpr std::int32_t kWorkerThreads = 8;

    // Over the catalog (a reference kept), or the module's when null.
    explicit WebSocketDUVEVI(WebAppCatalog* catalog = nullptr);
    ~WebSocketDUVEVI() override;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // Puts the handlers on the node manager's binding's server: false, nothing added, when there
    // is no node manager, its binding is no WebSocket binding or has no server.
    [[nodiscard]] bool startWebApps();
    // Puts the handlers on the server (see the class comment).
    void installHandlers(HTTP::MultiThreadedServer& server);
    // Finds the web apps once; later calls return at once.
    void findWebApps();

    // --- HTTP::IFileRequestModifier (worker threads).
    [[nodiscard]] bool isAllowed(FPath& path) override;
    [[nodiscard]] const char* getMimeType(FPath& path) override;
    [[nodiscard]] std::uint8_t getTypeFlag(const char* mimeType) override;
    // No style sheet for listings (1).
    [[nodiscard]] std::int32_t getStyleSheet(IString& sheet) override;

private:
    IPtr<WebAppCatalog> m_catalog;
};

} // namespace RemoteVUX
