#include "net/http/NHttpServerCore.h"

#include "core/base/MetaClass.h"
#include "files/streams/FStream.h"
#include "net/http/IRequestHandler.h"
#include "net/http/NHttpResponse.h"
#include "net/http/detail/HeadParser.h"
#include "net/streams/NStream.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

FUnknown* createServerCore()
{
    return static_cast<HTTP::IServer*>(new HTTP::NHttpServerCore());
}

const MetaClass kServerCoreRecord(nullptr, &createServerCore, HTTP::IServer::iid.bytes());

} // namespace

namespace HTTP {

namespace {

// A response the server writes itself: no body, and the connection closes after it.
std::int32_t sendClosingAnswer(NHttpResponse& response, std::int32_t status, const char* reason)
{
    if (response.getStatus() == 0)
        response.setStatus(status);
    if (*response.getVersion() == '\0')
        response.setVersion("HTTP/1.1");
    if (*response.getReason() == '\0')
        response.setReason(reason);
    response.setConnectionClose();
    response.setContentLength(0);
    return response.send();
}

// Whether the holder's reference is the only one: nobody else can then gain one.
bool isSolelyHeld(FObject& object)
{
    const std::uint32_t count = object.addRef();
    object.release();
    return count == 2;
}

bool asksToClose(const IHeader& header)
{
    const char* connection = header.getField("Connection");
    return connection != nullptr && Net::detail::fieldListHasToken(connection, "close");
}

} // namespace

NHttpServerCore::NHttpServerCore() = default;

ResultCode NHttpServerCore::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IServer>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

void NHttpServerCore::setServerName(const char* name)
{
    std::unique_lock lock(m_lock);
    m_serverName = name != nullptr ? name : "";
}

void NHttpServerCore::setServerField(NHttpResponse& response) const
{
    std::shared_lock lock(m_lock);
    static_cast<void>(response.setField("Server", m_serverName.c_str())); // the name is checked text or refused
}

void NHttpServerCore::addRequestHandler(IRequestHandler* handler)
{
    if (handler == nullptr)
        return;
    std::unique_lock lock(m_lock);
    if (std::none_of(m_handlers.begin(), m_handlers.end(), [&](const auto& h) { return h.get() == handler; }))
        m_handlers.emplace_back(handler);
}

void NHttpServerCore::removeRequestHandler(IRequestHandler* handler)
{
    std::unique_lock lock(m_lock);
    const auto found
        = std::find_if(m_handlers.begin(), m_handlers.end(), [&](const auto& h) { return h.get() == handler; });
    if (found != m_handlers.end())
        m_handlers.erase(found);
}

std::int32_t NHttpServerCore::walkHandlers(
    IRequest& request, IResponse& response, bool& takenOver, MultiThreadedServer* server)
{
    std::shared_lock lock(m_lock);
    for (const IPtr<IRequestHandler>& handler : m_handlers) {
        const std::int32_t result = handler->handleRequest(request, response, takenOver, server);
        if (result != IRequestHandler::kNotMine)
            return result;
    }
    return IRequestHandler::kNotMine;
}

std::int32_t NHttpServerCore::handleConnection(
    FStream& stream, bool& close, bool& takenOver, MultiThreadedServer* server)
{
    Exchange exchange;
    return serve(stream, exchange, close, takenOver, server);
}

std::int32_t NHttpServerCore::serve(
    FStream& stream, Exchange& exchange, bool& close, bool& takenOver, MultiThreadedServer* server)
{
    // An object a handler still holds (kept for later, or being released on another thread) is
    // left to it; a new one serves this request.
    if (exchange.request && isSolelyHeld(*exchange.request))
        exchange.request->reset(&stream);
    else
        exchange.request = makeObject<NHttpRequest>(&stream);
    if (exchange.response && isSolelyHeld(*exchange.response))
        exchange.response->reset(&stream);
    else
        exchange.response = makeObject<NHttpResponse>(&stream);
    NHttpRequest* request = exchange.request.get();
    NHttpResponse* response = exchange.response.get();
    request->setReadTimeoutMs(m_readTimeoutMs.load());
    if (request->read() != NHttpRequest::kOk) {
        close = true;
        return sendClosingAnswer(*response, 400, "Invalid Request");
    }
    setServerField(*response);
    if (std::strcmp(request->getVersion(), "HTTP/1.1") != 0 || asksToClose(request->getHeader())) {
        close = true;
        // The client learns from the reply that the connection ends after it.
        response->setConnectionClose();
    }

    std::int32_t result = walkHandlers(*request, *response, takenOver, server);
    if (result == IRequestHandler::kHandled && !response->isSent() && !takenOver) {
        // Nothing was written after a head that was never sent: the body is empty.
        response->setContentLength(0);
        result = response->send();
    }
    if (result != IRequestHandler::kHandled || response->isConnectionClose())
        close = true;
    if (result != IRequestHandler::kHandled && !response->isSent())
        result = sendClosingAnswer(*response, 400, "Unknown Request");
    // A body left unread would be taken for the next request.
    if (!takenOver && request->getUnreadBodyBytes() > 0)
        close = true;
    // A reply's head kept for a body that never came (a HEAD request) goes now. A connection taken
    // over belongs to its new owner, whose first write sends anything kept.
    if (!takenOver && stream.isTypeOf(NStream::kClassName) && !static_cast<NStream&>(stream).flushOutput()) {
        close = true;
        result = IRequestHandler::kNotMine;
    }
    return result;
}

} // namespace HTTP
