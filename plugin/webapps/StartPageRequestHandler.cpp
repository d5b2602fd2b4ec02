/*
 * Answers a request for the root path with an HTML page built anew from the web app catalog.
 * handleRequest first lets isStartPageTarget decide whether the path is its own, then asks the
 * catalog for its apps and has buildPage put the whole page together in memory. The header leaves
 * before the body and states the page's length, so the page must be complete before anything is
 * sent. The only state kept between requests is the reference to the catalog, whose first apps()
 * call may search the disk, so the first request for this page can take longer.
 */
#include "plugin/webapps/StartPageRequestHandler.h"

#include "files/streams/FStream.h"
#include "net/http/IHeader.h"
#include "net/http/IRequest.h"
#include "net/http/IResponse.h"
#include "net/http/ResolveParentSegments.h"
#include "net/urls/FUrl.h"
#include "plugin/webapps/WebAppCatalog.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace RemoteVUX {

namespace {

// The head of the page up to the apps' boxes: each line after the first CR LF begins with a tab
// (two inside the style rules) and ends with CR LF.
constexpr const char* kPageHead
    = "\r\n"
      "\t<html lang=\"en\">\r\n"
      "\t<head>\r\n"
      "\t<meta charset=\"utf-8\" />\r\n"
      "\t<meta http-equiv=\"Content-Language\" content=\"en\" />\r\n"
      "\t<style type=\"text/css\">\r\n"
      "\tbody {\r\n"
      "\t\tmargin: 0;\r\n"
      "\t\tpadding: 0;\r\n"
      "\t\tbackground: #000;\r\n"
      "\t\tfont: 10px/13px 'Lucida Sans',sans-serif;\r\n"
      "\t}\r\n"
      "\t.wrap {\r\n"
      "\t\toverflow: hidden;\r\n"
      "\t\tmargin: 10px;\r\n"
      "\t}\r\n"
      "\t.box {\r\n"
      "\t\tfloat: left;\r\n"
      "\t\tposition: relative;\r\n"
      "\t\twidth: 100px;\r\n"
      "\t\tpadding-bottom: 10%;\r\n"
      "\t}\r\n"
      "\t.boxInner {\r\n"
      "\t\tposition: absolute;\r\n"
      "\t\tleft: 10px;\r\n"
      "\t\tright: 10px;\r\n"
      "\t\ttop: 10px;\r\n"
      "\t\tbottom: 10px;\r\n"
      "\t\toverflow: hidden;\r\n"
      "\t}\r\n"
      "\t.boxInner img {\r\n"
      "\t\twidth: 100%;\r\n"
      "\t}\r\n"
      "\t.boxInner .titleBox {\r\n"
      "\t\tposition: absolute;\r\n"
      "\t\tbottom: 0;\r\n"
      "\t\tleft: 0;\r\n"
      "\t\tright: 0;\r\n"
      "\t\tmargin-bottom: -5px;\r\n"
      "\t\tbackground: rgba(0, 0, 0, 0.0);\r\n"
      "\t\tcolor: #FFF;\r\n"
      "\t\tpadding: 5px;\r\n"
      "\t\ttext-align: center;\r\n"
      "\t}\r\n"
      "\tbody.no-touch .boxInner:hover .titleBox, body.touch .boxInner.touchFocus .titleBox {\r\n"
      "\t\tmargin-bottom: 0;\r\n"
      "\t}\r\n"
      "\t</style>\r\n"
      "\t<title></title>\r\n"
      "\t</head>\r\n"
      "\t<body>\r\n"
      "\t<div class=\"wrap\">\r\n";

// Closes the wrap box, the body and the html element that kPageHead leaves open; the two have to
// be changed together.
constexpr const char* kPageEnd = "</div></body></html>";

// The text with &, <, >, " and ' written as character references.
std::string escaped(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    // Each input character is looked at once and the output is never scanned again, so the & of a
    // reference just written is not escaped a second time: a&<b gives a&amp;&lt;b. Both quote
    // characters are covered because results also land inside quoted attributes. Bytes of
    // multi-byte UTF-8 characters match no case and pass unchanged.
    for (const char c : text) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        case '\'':
            result += "&#39;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

} // namespace

// A null catalog is allowed: handleRequest then leaves every request to other handlers.
StartPageRequestHandler::StartPageRequestHandler(WebAppCatalog* catalog)
    : m_catalog(catalog)
{ }

ResultCode StartPageRequestHandler::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<HTTP::IRequestHandler>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

bool StartPageRequestHandler::isStartPageTarget(const char* target)
{
    if (!target)
        return false;
    std::string path(target);
    // The query is cut before decoding, so that an encoded question mark stays part of the path:
    // "/?a=1" becomes "/" and is the page, while "/%3F" becomes "/?" and is not. Without a
    // question mark find gives npos and the whole text is kept.
    path = path.substr(0, path.find('?'));
    path = FUrl::unescape(path);
    // Comes after decoding so that a backslash written as %5C is turned as well, and before the
    // parent segments are resolved, which then see one kind of separator.
    std::replace(path.begin(), path.end(), '\\', '/');
    // The path is resolved in place, so the comparison on the right sees the resolved path; one
    // that cannot be resolved is not the page.
    return HTTP::resolveParentSegments(path) && path == "/";
}

std::string StartPageRequestHandler::buildPage(WebAppCatalog& catalog)
{
    std::string page = kPageHead;
    for (const WebApp& app : catalog.apps()) {
        // An app may have no icons, and front() on an empty list is undefined. The image address
        // is then just the app's folder, as in "/demo/".
        const std::string icon = app.icons.empty() ? std::string() : app.icons.front().src;
        page += "\r\n\t<div class=\"box\"><div class=\"boxInner\">";
        // The joined address is escaped as a whole for the attribute; this is HTML escaping only,
        // no percent-encoding. An app "demo" starting at "index.html" links to "/demo/index.html".
        page += "\r\n\t<a href=\"" + escaped("/" + app.name + "/" + app.startUrl) + "\">";
        page += "\r\n\t<img src=\"" + escaped("/" + app.name + "/" + icon) + "\" />";
        page += "\r\n\t<div class=\"titleBox\">" + escaped(app.name) + "</div>";
        page += "\r\n\t</a>";
        page += "\r\n\t</div></div>\r\n";
    }
    page += kPageEnd;
    return page;
}

std::int32_t StartPageRequestHandler::handleRequest(
    HTTP::IRequest& request, HTTP::IResponse& response, bool&, HTTP::MultiThreadedServer*)
{
    if (!m_catalog || !isStartPageTarget(request.getPath()))
        return kNotMine;
    if (m_catalog->apps().empty()) {
        // Sent by the server when no later handler takes the request.
        response.setVersion(request.getVersion());
        response.setStatus(404);
        response.setReason("Request Not Found");
        return kNotMine;
    }
    const std::string page = buildPage(*m_catalog);
    response.setVersion(request.getVersion());
    response.setStatus(200);
    response.setReason("OK");
    static_cast<void>(response.getHeader().setField("Content-Type", kContentType)); // a fixed, valid field
    response.getHeader().setContentLength(page.size());
    if (response.send() != HTTP::IResponse::kOk)
        return 4;
    // A HEAD request ends here: it gets the same header as a GET, length included, but no body.
    if (std::strcmp(request.getMethod(), "HEAD") == 0)
        return kHandled;
    FStream* stream = response.getStream();
    std::int32_t written = 0;
    // A short write counts as a failure too, because the client was already told the full length.
    if (!stream || stream->write(page.data(), static_cast<std::int32_t>(page.size()), &written) != kResultOk
        || written != static_cast<std::int32_t>(page.size()))
        return 4;
    return kHandled;
}

} // namespace RemoteVUX
