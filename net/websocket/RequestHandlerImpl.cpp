/*
 * Takes an upgrade request through the origin check, the choice of a sub-protocol, the handshake
 * and the listeners' vote, then lists the new client and registers its stream with the input
 * observer. From then on the observer's callbacks drive the connection: input is read and the
 * stream registered anew, while a failure, a removal or a failed read ends in removeClient. The
 * registration's context is a counted client pointer, and removeClient gives that reference back.
 * Listeners and protocol handlers are copied out under the setup lock and called without it,
 * whereas clientClosed is called with the client-list lock held.
 */
#include "net/websocket/RequestHandlerImpl.h"

#include "core/base/MetaClass.h"
#include "core/base/Singleton.h"
#include "files/streams/FStream.h"
#include "net/http/IHeader.h"
#include "net/http/IRequest.h"
#include "net/http/IResponse.h"
#include "net/http/MultiThreadedServer.h"
#include "net/http/detail/HeadParser.h"
#include "net/observer/IPStreamInputObserver.h"
#include "net/observer/SelectNStreamInputObserver.h"
#include "net/streams/IPStream.h"
#include "net/streams/NStream.h"
#include "net/websocket/ClientImpl.h"
#include "net/websocket/Listener.h"
#include "net/websocket/ProtocolChooser.h"
#include "net/websocket/ProtocolHandler.h"
#include "net/websocket/detail/HandshakeChecks.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace HTTP::WebSocket {

namespace {

std::atomic<RequestHandlerImpl*> s_handler = nullptr;

FUnknown* createHandler()
{
    // take() gives up the smart pointer's reference without releasing it, so the raw pointer
    // carries one that now belongs to the caller.
    return RequestHandlerImpl::instance().take();
}

const MetaClass kHandlerRecord(nullptr, &createHandler, RequestHandler::iid.bytes());

} // namespace

RequestHandlerImpl::RequestHandlerImpl()
    : m_observer(SelectNStreamInputObserver::instance().get())
{ }

RequestHandlerImpl::~RequestHandlerImpl()
{
    // Each addStream named this object as the handler, so the registrations are withdrawn here,
    // while the members that removeClient works on still exist.
    closeAllClients();
}

IPtr<RequestHandler> RequestHandlerImpl::instance()
{
    // Holds the observer, which therefore outlives it although it was made first.
    return IPtr<RequestHandler>(singletonInstance(s_handler, true));
}

ResultCode RequestHandlerImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<RequestHandler>(this, iid, object) || answerQuery<IRequestHandler>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

namespace {

// A WebSocket opening handshake of either version asks to upgrade to "websocket".
bool asksForWebSocket(const IHeader& fields)
{
    const char* upgrade = fields.getField("Upgrade");
    // The field is a list, so "websocket" may stand beside other tokens.
    return upgrade != nullptr && Net::detail::fieldListHasToken(upgrade, "websocket");
}

std::int32_t refuseOrigin(IResponse& response)
{
    response.setVersion("HTTP/1.1");
    response.setStatus(403);
    response.setReason("Forbidden");
    response.setConnectionClose();
    // There is no body, and the explicit zero tells the client so.
    response.getHeader().setContentLength(0);
    static_cast<void>(response.send()); // the connection closes after it either way
    return IRequestHandler::kHandled;
}

// Whether the page that opens the connection may drive this server: no Origin (not a browser),
// or one naming this server with the port the connection came in on.
bool isOriginAllowed(IRequest& request)
{
    const char* origin = request.getHeader().getField("Origin");
    if (origin == nullptr)
        return true;
    // The local address comes from the socket. A stream that is no NStream, has no socket or
    // cannot tell its address therefore fails every request that carries an Origin.
    auto* connection = castObject<NStream>(static_cast<FObject*>(request.getStream()));
    const IPtr<NSocket> socket = connection != nullptr ? connection->getSocket() : IPtr<NSocket>();
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    if (!socket || socket->getLocalAddress(&ip, &port) != 0)
        return false;
    return Net::detail::isOwnOrigin(origin, Net::detail::ownOriginFor(ip, port));
}

} // namespace

// Returns an empty string when nothing was offered, and the answer then gets no sub-protocol
// field. With the offer "a, b", a chooser's index 1 gives "b"; -1 or 2 is out of range and passes
// the question to the next listener, and "a" is the fallback when no chooser decides.
std::string RequestHandlerImpl::chooseProtocol(IRequest& request) const
{
    const char* field = request.getHeader().getField("Sec-WebSocket-Protocol");
    const std::vector<std::string> offered = Net::detail::offeredProtocols(field != nullptr ? field : "");
    if (offered.empty())
        return {};
    // These pointers lead into the strings of offered, which must stay unchanged until the last
    // chooser has been asked.
    std::vector<const char*> names;
    for (const std::string& name : offered)
        names.push_back(name.c_str());
    for (const IPtr<Listener>& listener : copyListeners()) {
        const auto chooser = queryAs<ProtocolChooser>(listener.get());
        if (!chooser)
            continue;
        const std::int32_t index
            = chooser->chooseProtocol(request.getPath(), names.data(), static_cast<std::int32_t>(names.size()));
        if (index >= 0 && static_cast<std::size_t>(index) < offered.size())
            return offered[static_cast<std::size_t>(index)];
    }
    return offered.front();
}

// takenOver becomes true only after a listener has accepted the client and the client is listed;
// each earlier return leaves it as the caller set it.
std::int32_t RequestHandlerImpl::handleRequest(
    IRequest& request, IResponse& response, bool& takenOver, MultiThreadedServer* server)
{
    if (!asksForWebSocket(request.getHeader()))
        return kNotMine;
    // Before any listener hears of it: a page of another site must not drive this server through
    // the user's browser.
    if (!isOriginAllowed(request))
        return refuseOrigin(response);
    std::vector<IPtr<ProtocolHandler>> handlers;
    {
        // The mutex is not recursive: a handshake that ran under it and added a handler would lock
        // up, so the calls below work on a copy.
        std::lock_guard lock(m_setupLock);
        handlers = m_protocolHandlers;
    }
    // The 101 names one protocol of the offer, set before the handshake writes the answer.
    const std::string protocol = chooseProtocol(request);
    if (!protocol.empty())
        static_cast<void>(
            response.getHeader().setField("Sec-WebSocket-Protocol", protocol.c_str())); // a piece of a checked value
    // The search stops at the first handler whose handshake succeeds. That call writes the answer,
    // so no further handler may be tried after it.
    const auto chosen = std::find_if(handlers.begin(), handlers.end(), [&](const IPtr<ProtocolHandler>& handler) {
        return handler->handshake(&request, &response) == ProtocolHandler::kOk;
    });
    if (chosen == handlers.end())
        return kNotMine;
    // Set before acceptClient, so that a message a listener sends from there is already bound by
    // the time-out. The value is read once per connection; a later setSendTimeoutMs does not reach
    // it.
    if (auto* connection = castObject<NStream>(static_cast<FObject*>(request.getStream())))
        connection->setWriteTimeoutMs(m_sendTimeoutMs.load());
    const IHeader& fields = request.getHeader();
    auto client = makeObject<ClientImpl>(request.getStream(), chosen->get(), request.getPath(), protocol.c_str(),
        fields.getField("Sec-WebSocket-Extensions"));
    IPtr<Listener> taker;
    // The first listener to accept or refuse settles the matter, and any other answer passes the
    // client on. If nobody accepts, taker stays empty, which counts as a refusal.
    for (const IPtr<Listener>& listener : copyListeners()) {
        const std::int32_t answer = listener->acceptClient(client.get());
        if (answer == Listener::kAccept)
            taker = listener;
        if (answer == Listener::kAccept || answer == Listener::kRefuse)
            break;
    }
    // The observer watches IPStreams, so a stream without that interface is turned down like a
    // client nobody wanted.
    const auto connection = queryAs<IPStream>(static_cast<FObject*>(request.getStream()));
    if (!taker || !connection) {
        // The 101 answer is out: the refusal is the protocol's close frame.
        static_cast<void>((*chosen)->close(response.getStream(), nullptr)); // the connection ends either way
        return kNotMine;
    }
    // Must precede addStream: inputAvailable hands this listener to the protocol handler, and it
    // may run on an observer thread as soon as the stream is registered.
    client->setListener(taker.get());
    {
        // The client is listed before its stream is registered, because removeClient does nothing
        // for a client it cannot find. A callback that came first would leave the client listed
        // and its reference unreleased.
        std::lock_guard lock(m_clientListLock);
        m_clients.push_back(client);
        takenOver = true;
        static_cast<void>(client->setAttribute(kServerAttribute, static_cast<FObject*>(server))); // a new entry
    }
    // The observer's registration holds its own reference, dropped when the client is removed.
    if (m_observer->addStream(connection.get(), this, reinterpret_cast<std::intptr_t>(IPtr<ClientImpl>(client).take()))
        != IPStreamInputObserver::kAdded) {
        // Never read, such a client would stay listed for good: it goes at once.
        client->markClosed();
        // This also releases the reference taken for the registration that failed, and closes the
        // stream. The result remains kHandled with takenOver set, since the connection has left
        // the caller's hands.
        removeClient(client.get());
    }
    return kHandled;
}

void RequestHandlerImpl::addListener(Listener* listener)
{
    if (listener == nullptr)
        return;
    std::lock_guard lock(m_setupLock);
    // Duplicates are kept: a listener added twice is asked twice.
    m_listeners.emplace_back(listener);
}

void RequestHandlerImpl::removeListener(Listener* listener)
{
    std::lock_guard lock(m_setupLock);
    // Drops the first match only, so a listener added twice needs two removals. A handshake that
    // copied the list earlier can still ask this listener.
    const auto found = std::find_if(
        m_listeners.begin(), m_listeners.end(), [&](const IPtr<Listener>& entry) { return entry.get() == listener; });
    if (found != m_listeners.end())
        m_listeners.erase(found);
}

void RequestHandlerImpl::addProtocolHandler(ProtocolHandler* handler)
{
    if (handler == nullptr)
        return;
    std::lock_guard lock(m_setupLock);
    m_protocolHandlers.emplace_back(handler);
}

void RequestHandlerImpl::closeAllClients()
{
    // Starts at the observer and without the client-list lock, which comes after the observer's in
    // the lock order. The list itself shrinks in removeClient.
    static_cast<void>(m_observer->removeHandler(this)); // this handler is never null
}

std::vector<IPtr<Listener>> RequestHandlerImpl::copyListeners() const
{
    std::lock_guard lock(m_setupLock);
    return m_listeners;
}

// Each successful read ends with a new registration under the same context, so the one client
// reference passes from registration to registration without being counted again. The conditions
// run in order, and the stream is registered only after the bytes are decoded. No bytes available,
// a failed read or a failed registration all end the client.
void RequestHandlerImpl::inputAvailable(IPStream* stream, std::intptr_t context)
{
    auto* client = reinterpret_cast<ClientImpl*>(context);
    std::int32_t count = 0;
    if (stream->bytesAvailable(&count) == 0 && count > 0
        && client->getProtocolHandler()->read(client->getStream(), count, client, client->getListener()) == 0
        && m_observer->addStream(stream, this, context) == IPStreamInputObserver::kAdded)
        return;
    client->markClosed();
    removeClient(client);
}

// The code is not looked at: whatever the failure, the client ends just as on a removal.
void RequestHandlerImpl::streamFailed(IPStream*, std::int32_t, std::intptr_t context)
{
    auto* client = reinterpret_cast<ClientImpl*>(context);
    client->markClosed();
    removeClient(client);
}

void RequestHandlerImpl::streamRemoved(IPStream*, std::intptr_t context)
{
    auto* client = reinterpret_cast<ClientImpl*>(context);
    client->markClosed();
    removeClient(client);
}

// The search under the lock makes this take effect once per listed client: the listener's notice,
// the release of the reference and the close happen together or not at all.
void RequestHandlerImpl::removeClient(ClientImpl* client)
{
    std::lock_guard lock(m_clientListLock);
    const auto found = std::find_if(
        m_clients.begin(), m_clients.end(), [&](const IPtr<ClientImpl>& entry) { return entry.get() == client; });
    if (found == m_clients.end())
        return;
    // Keeps the client alive to the end of the function, past the release of the registration's
    // reference and the erase.
    const IPtr<ClientImpl> listed = *found;
    if (Listener* listener = listed->getListener())
        listener->clientClosed(listed.get());
    // adopt() takes the pointer over without counting it, so the temporary's end releases exactly
    // the reference that handleRequest took with take().
    static_cast<void>(IPtr<ClientImpl>::adopt(client)); // the observer's registration
    if (const auto connection = queryAs<IPStream>(static_cast<FObject*>(listed->getStream())))
        static_cast<void>(connection->closeResult()); // a close has nothing left to report
    m_clients.erase(found);
}

std::size_t RequestHandlerImpl::getClientCount() const
{
    std::lock_guard lock(m_clientListLock);
    return m_clients.size();
}

} // namespace HTTP::WebSocket
