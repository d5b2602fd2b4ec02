#include "net/http/RedirectRequestHandler.h"

#include "net/http/IHeader.h"
#include "net/http/IRequest.h"
#include "net/http/IResponse.h"
#include "net/http/detail/RequestPath.h"

#include <algorithm>
#include <string_view>

namespace HTTP {

namespace {

// A host name, an IPv4 address or a bracketed IPv6 address, with an optional port.
bool isPlainHost(std::string_view host)
{
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view(".-:[]").find(c) != std::string_view::npos;
    });
}

} // namespace

ResultCode RedirectRequestHandler::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IRequestHandler>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

void RedirectRequestHandler::addRedirect(std::string requestPath, std::string targetPath)
{
    m_redirects.push_back({ std::move(requestPath), std::move(targetPath) });
}

std::int32_t RedirectRequestHandler::handleRequest(IRequest& request, IResponse& response, bool&, MultiThreadedServer*)
{
    if (m_redirects.empty())
        return kNotMine;
    const char* host = request.getHeader().getField("Host");
    if (!host || !isPlainHost(host))
        return kNotMine;
    std::string path;
    std::string query;
    if (!Net::detail::prepareRequestPath(request.getPath(), path, query))
        return kNotMine;
    const auto redirect = std::find_if(m_redirects.begin(), m_redirects.end(),
        [&path](const Redirect& candidate) { return candidate.requestPath == path; });
    if (redirect == m_redirects.end())
        return kNotMine;
    // The query goes back as the client sent it; the header refuses it when it holds a control
    // character, and then nothing is answered here.
    const std::string location = "http://" + std::string(host) + redirect->targetPath + query;
    if (response.getHeader().setField("Location", location.c_str()) != 0)
        return kNotMine;
    response.setVersion("HTTP/1.1");
    response.setStatus(303);
    response.setReason("See Other");
    response.setConnectionClose();
    response.getHeader().setContentLength(0);
    return response.send();
}

} // namespace HTTP
