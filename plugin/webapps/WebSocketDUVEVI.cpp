/*
 * Joins a catalog of web apps to the HTTP server behind the node manager's WebSocket binding. The
 * constructor records the binding class and worker count; startWebApps later walks from manager to
 * binding to server and passes the server to installHandlers. That makes a file handler per app
 * and gives each one this object as its modifier, so questions about files come back to isAllowed
 * and getMimeType. Both type lookups work from one constant table and touch no member, so they
 * need no lock.
 */
#include "plugin/webapps/WebSocketDUVEVI.h"

#include "core/base/OneTimeProcedure.h"
#include "core/text/String.h"
#include "files/paths/FFileType.h"
#include "files/paths/FPath.h"
#include "net/http/MultiThreadedServer.h"
#include "net/http/RedirectRequestHandler.h"
#include "net/http/SimpleFileRequestHandler.h"
#include "plugin/webapps/StartPageRequestHandler.h"
#include "plugin/webapps/WebAppCatalog.h"
#include "remote/bindings/WebSocketBinding.h"
#include "remote/node/NodeManager.h"

#include <array>
#include <cstring>
#include <vector>

namespace RemoteVUX {

namespace {

// One row serves two lookups: getMimeType goes from extension to type, getTypeFlag from type to
// flag.
struct MimeRow {
    const char16_t* extension;
    const char* mimeType;
    std::uint8_t flag;
};

// Compared with a file's extension exactly, in this order.
constexpr std::array<MimeRow, 4> kMimeTable { {
    { u"html", "text/html", 1 },
    { u"xml", "text/xml", 1 },
    { u"js", "application/javascript", 1 },
    { u"css", "text/css", 1 },
} };

const std::array kWebAppFileTypes {
    FFileType(
        u"JavaScript Script", u"TEXT", u"js", u"js", u"application/javascript", u"com.netscape.javascript-source"),
    FFileType(u"CSS Style Sheet", u"TEXT", u"css", u"css", u"text/css", u"public.css"),
    FFileType(u"HTML Document", u"TEXT", u"html", u"html", u"text/html", u"public.html"),
    FFileType(u"Portable Network Graphics Image", u"PNGf", u"png", u"png", u"image/png", u"public.png"),
};

// Stands below kWebAppFileTypes on purpose: objects of one source file are constructed in order of
// declaration, and the lambda reads that array.
const OneTimeProcedure kFileTypes(
    OneTimeProcedure::Kind::Init,
    [] {
        for (const FFileType& type : kWebAppFileTypes)
            FFileType::registerType(type);
        return true;
    },
    "WebSocketDUVEVI", 50);

} // namespace

// The module's catalog may itself be null, so m_catalog can stay null and is tested before each
// use of the apps.
WebSocketDUVEVI::WebSocketDUVEVI(WebAppCatalog* catalog)
    : m_catalog(catalog ? catalog : WebAppCatalog::moduleCatalog())
{
    Remote::linkWebSocketBinding();
    Remote::NodeManager::setBindingClassName(kBindingClassName);
    Remote::HttpBinding::workerThreadCount.store(kWorkerThreads);
}

WebSocketDUVEVI::~WebSocketDUVEVI() = default;

ResultCode WebSocketDUVEVI::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<HTTP::IFileRequestModifier>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

bool WebSocketDUVEVI::startWebApps()
{
    Remote::NodeManager* manager = Remote::NodeManager::current();
    if (!manager)
        return false;
    // The counted references keep the binding and its server alive until the handlers are added.
    IPtr<Remote::ProtocolHandler> binding = manager->getBinding();
    auto* webSocketBinding = binding ? castObject<Remote::WebSocketBinding>(binding.get()) : nullptr;
    if (!webSocketBinding)
        return false;
    IPtr<HTTP::MultiThreadedServer> server = webSocketBinding->getServer();
    if (!server)
        return false;
    installHandlers(*server);
    return true;
}

void WebSocketDUVEVI::installHandlers(HTTP::MultiThreadedServer& server)
{
    findWebApps();
    // Every redirect is in place before the server may ask the handler.
    auto redirects = makeObject<HTTP::RedirectRequestHandler>();
    std::vector<IPtr<HTTP::SimpleFileRequestHandler>> files;
    if (m_catalog) {
        for (const WebApp& app : m_catalog->apps()) {
            // An app "demo" with start URL "index.html" gets a file handler under "/demo" and a
            // redirect from "/demo" to "/demo/index.html".
            const std::string prefix = "/" + app.name;
            files.push_back(makeObject<HTTP::SimpleFileRequestHandler>(app.root.get(), prefix, 0, this));
            redirects->addRedirect(prefix, prefix + "/" + app.startUrl);
        }
    }
    server.addRequestHandler(redirects.get());
    for (const auto& handler : files)
        server.addRequestHandler(handler.get());
    auto startPage = makeObject<StartPageRequestHandler>(m_catalog.get());
    server.addRequestHandler(startPage.get());
}

void WebSocketDUVEVI::findWebApps()
{
    if (m_catalog)
        static_cast<void>(m_catalog->apps()); // found once; the list is kept
}

bool WebSocketDUVEVI::isAllowed(FPath&)
{
    return true;
}

// Null means the table has no row for the file: "css" gives "text/css", while "png" is registered
// as a file type above but has no row here.
const char* WebSocketDUVEVI::getMimeType(FPath& path)
{
    String extension;
    if (!path.getExtension(extension))
        return nullptr;
    for (const MimeRow& row : kMimeTable)
        if (extension.compare(ConstString(row.extension)) == 0)
            return row.mimeType;
    return nullptr;
}

// Compares the characters, not the pointers, so the text need not come from kMimeTable. Null and
// unlisted types such as "image/png" give 0.
std::uint8_t WebSocketDUVEVI::getTypeFlag(const char* mimeType)
{
    if (!mimeType)
        return 0;
    for (const MimeRow& row : kMimeTable)
        if (std::strcmp(row.mimeType, mimeType) == 0)
            return row.flag;
    return 0;
}

std::int32_t WebSocketDUVEVI::getStyleSheet(IString&)
{
    return 1;
}

} // namespace RemoteVUX
