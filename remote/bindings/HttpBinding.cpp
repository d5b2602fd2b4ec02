/*
 * Carries call records between nodes as HTTP POST requests, in both directions. For an outgoing
 * call, HttpPort::send puts the request behind an HTTP head in one buffer, writes it to a kept
 * connection and reads the answer into the reply stream. For an incoming one, handleRequest reads
 * the body on a server worker, hands it to the listener and writes the reply back. start() brings
 * up the server, whose "up" message starts browsing; serviceFound and serviceLost then add and
 * remove ports. m_lock guards the server, the port list and the local ID.
 */
#include "remote/bindings/HttpBinding.h"

#include "core/streaming/SeekMode.h"
#include "core/text/String.h"
#include "files/streams/FMemoryStream.h"
#include "net/discovery/INetworkFindServiceManager.h"
#include "net/discovery/INetworkServiceDescription.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "net/http/IHeader.h"
#include "net/http/IRequest.h"
#include "net/http/IResponse.h"
#include "net/http/MultiThreadedServer.h"
#include "net/http/NHttpRequest.h"
#include "net/http/NHttpResponse.h"
#include "net/sockets/NSocket.h"
#include "net/streams/NStream.h"
#include "net/urls/HostAddresses.h"
#include "objects/IMessage2.h"
#include "remote/node/LocalNode.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <algorithm>
#include <cstring>

const MetaClass Remote::HttpPort::kMetaClass("HttpPort", nullptr, nullptr, &Remote::ProtocolPort::kMetaClass);
const MetaClass Remote::HttpBinding::kMetaClass(
    "HttpBinding", &createCmObject<Remote::HttpBinding>, nullptr, &Remote::NetworkProtocolHandler::kMetaClass);

namespace {

constexpr const char* kProtocol = "tcp";
constexpr const char* kDefaultMimeType = "text/xml";

std::string mimeTypeOf(FStream& stream)
{
    String type(stream.getFileType().getMimeType());
    const char* text = type.text8();
    return text && *text ? std::string(text) : std::string(kDefaultMimeType);
}

// The stream's bytes from its start; false when they cannot be read whole.
bool contentOf(FStream& stream, std::string& bytes)
{
    // Seeking to the end yields the size, so the whole stream counts whatever its position was.
    // The cap also keeps the int32 casts here and in the callers exact: 16777216 bytes pass,
    // 16777217 do not.
    const std::int64_t size = stream.seek(0, kSeekFromEnd);
    if (size < 0 || size > std::int64_t(Remote::HttpPort::kMaxReplyBytes))
        return false;
    stream.rewind();
    bytes.resize(static_cast<std::size_t>(size));
    return size == 0 || stream.readRaw(bytes.data(), static_cast<std::int32_t>(size)) == size;
}

// Reads exactly count bytes; false when fewer came.
bool readExactly(FStream& stream, std::string& bytes, std::uint64_t count)
{
    // Callers check count against kMaxReplyBytes first, because the full size is allocated here
    // before a byte has arrived. A count of 0 succeeds without touching the stream.
    bytes.resize(static_cast<std::size_t>(count));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Each read asks for at most 1 MiB, so a body of 2.5 MiB takes at least three reads: 1, 1
        // and 0.5 MiB when none comes up short.
        const auto chunk = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        const std::int64_t got = stream.readRaw(bytes.data() + done, chunk);
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(FStream& stream, const std::uint8_t* data, std::int64_t size)
{
    std::int64_t done = 0;
    while (done < size) {
        const auto chunk = static_cast<std::int32_t>(std::min<std::int64_t>(size - done, 1 << 20));
        const std::int64_t wrote = stream.writeRaw(data + done, chunk);
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

std::string narrow(const char16_t* text)
{
    // A null text gives an empty string. Units from 0x80 up become one '?' each, so a character
    // stored as a surrogate pair gives two.
    std::string result;
    for (; text && *text; ++text)
        result.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return result;
}

// A node ID as DNS-SD carries it: 32 hexadecimal digits of a valid ID.
bool isUsableNodeID(const char* text, const std::string& localID)
{
    FUID id;
    FUID local;
    if (!text || !id.fromString(text) || !id.isValid())
        return false;
    // When the local ID does not parse there is nothing to compare with, and a valid ID is
    // accepted as it is.
    return !local.fromString(localID.c_str()) || id != local;
}

} // namespace

// --- HttpPort.

Remote::HttpPort::HttpPort(INetworkServiceDescription* service)
    : m_service(service)
    , m_requestBuffer(makeObject<FMemoryStream>())
{
    // Without a service the host stays empty and the port 0, so connection() gives nothing and
    // send() returns kDispatchTransportFailure.
    if (!service)
        return;
    m_host = service->getHost() ? service->getHost() : "";
    m_servicePort = service->getPort();
    if (!m_host.empty() && !resolveHostAddress(m_host, m_peerAddress))
        m_peerAddress.clear();
    const char* name = service->getName();
    const char* uid = service->getTextRecordValueForKey(HttpBinding::kUniqueIDKey);
    getAttributes().set(TextAttributes::kName, name ? name : "");
    getAttributes().set(TextAttributes::kUniqueID, uid ? uid : "");
    getAttributes().set(TextAttributes::kAddress, m_peerAddress + ":" + std::to_string(m_servicePort));
}

Remote::HttpPort::~HttpPort()
{
    dropConnection();
}

void Remote::HttpPort::close()
{
    // m_sendLock is not taken: a running send holds it for its whole exchange, and close() would
    // wait for the very call it has to interrupt. m_closed keeps connection() from reusing this
    // stream even if it still reports itself open.
    std::lock_guard locked(m_connectionLock);
    m_closed = true;
    if (m_connection)
        m_connection->disconnect(); // a send waiting on it returns; the next send connects again
}

void Remote::HttpPort::dropConnection()
{
    IPtr<NStream> dropped;
    {
        std::lock_guard locked(m_connectionLock);
        dropped = std::move(m_connection);
        m_connection = nullptr;
    }
    if (dropped)
        static_cast<void>(dropped->close()); // always true
}

IPtr<NStream> Remote::HttpPort::connection(std::int32_t timeoutMs)
{
    {
        std::lock_guard locked(m_connectionLock);
        // A kept connection with input before we asked (the peer closed it meanwhile, or sent
        // bytes nobody asked for) is not used again.
        if (m_connection && !m_closed && m_connection->getState() == IPStream::kStateOpen
            && !m_connection->waitInput(-1))
            return m_connection;
    }
    // The block above has to end first: dropConnection() locks the same mutex, which is not
    // recursive. Connecting below also runs unlocked, so close() need not wait for it.
    dropConnection();
    const std::string& host = m_peerAddress.empty() ? m_host : m_peerAddress;
    if (host.empty() || m_servicePort == 0)
        return {};
    auto stream = makeObject<NStream>(NStream::RecordAddresses::No);
    stream->setConnectTimeoutMs(timeoutMs);
    stream->setReadTimeoutMs(timeoutMs);
    stream->setWriteTimeoutMs(timeoutMs);
    if (!stream->open(host.c_str(), m_servicePort, 6))
        return {};
    if (IPtr<NSocket> socket = stream->getSocket())
        static_cast<void>(socket->setNoDelay(true)); // only a matter of speed
    std::lock_guard locked(m_connectionLock);
    m_connection = stream;
    m_closed = false;
    return stream;
}

Remote::DispatchResult Remote::HttpPort::send(
    FStream& request, FStream& reply, bool replyWanted, std::int32_t timeoutMs)
{
    // Held for the whole exchange: two calls on one connection would mix their bytes and take each
    // other's replies, and they share m_requestBuffer as well.
    std::lock_guard sending(m_sendLock);
    if (timeoutMs <= 0)
        timeoutMs = kDefaultTimeoutMs;
    IPtr<NStream> stream = connection(timeoutMs);
    if (!stream)
        return kDispatchTransportFailure;
    // A kept connection takes this call's bounds.
    stream->setReadTimeoutMs(timeoutMs);
    stream->setWriteTimeoutMs(timeoutMs);
    bool keep = false;
    const DispatchResult result = exchange(*stream, request, reply, replyWanted, keep);
    // A connection that exchange() did not clear for reuse may still hold unread bytes of this
    // reply, which the next call would take for its own.
    if (!keep)
        dropConnection();
    return result;
}

Remote::DispatchResult Remote::HttpPort::exchange(
    NStream& stream, FStream& request, FStream& reply, bool replyWanted, bool& keep)
{
    // Starts as false so that an early return below costs the connection; it becomes true where
    // the reply is known to be consumed to its end.
    keep = false;
    std::string body;
    if (!contentOf(request, body))
        return kDispatchFailed;
    // Head and body in one write.
    m_requestBuffer->clear();
    auto head = makeObject<HTTP::NHttpRequest>(m_requestBuffer.get());
    head->setMethod("POST");
    head->setVersion("HTTP/1.1");
    // handleRequest compares this target literally, so both sides use the same constant, without a
    // leading slash.
    head->setPath(HttpBinding::kCallTarget);
    if (head->getHeader().setField("Content-Type", mimeTypeOf(request).c_str()) != 0)
        return kDispatchFailed;
    head->getHeader().setContentLength(body.size());
    if (head->write() != HTTP::IRequest::kOk
        || (!body.empty()
            && m_requestBuffer->writeRaw(body.data(), static_cast<std::int32_t>(body.size()))
                != static_cast<std::int64_t>(body.size())))
        return kDispatchTransportFailure;
    if (!writeAll(stream, m_requestBuffer->getData(), m_requestBuffer->getSize()))
        return kDispatchTransportFailure;

    auto response = makeObject<HTTP::NHttpResponse>(&stream);
    response->setHeadTimeoutMs(stream.getReadTimeoutMs());
    if (response->read() != HTTP::IResponse::kOk)
        return kDispatchTransportFailure;
    std::uint64_t length = 0;
    const bool hasLength = response->getHeader().getContentLength(length) == 0;
    const bool keepAlive = std::strcmp(response->getVersion(), "HTTP/1.1") == 0 && !response->isConnectionClose();
    if (response->getStatus() != 200) {
        // A body we do not read would be taken for the next reply.
        keep = keepAlive && hasLength && length == 0;
        return kDispatchFailed;
    }
    // An empty 200 satisfies a call that wants no reply and fails one that does. The reply stream
    // is not touched in either case.
    if (!hasLength || length == 0) {
        keep = keepAlive && hasLength;
        return replyWanted ? kDispatchFailed : kDispatchOk;
    }
    // The body is left unread here, and keep is still false, so it goes away with the connection.
    if (length > kMaxReplyBytes)
        return kDispatchTransportFailure;
    std::string replyBytes;
    if (!readExactly(stream, replyBytes, length))
        return kDispatchTransportFailure;
    // The body has been read to its last byte, so the connection can serve again even if storing
    // the reply fails below.
    keep = keepAlive;
    reply.rewind();
    if (reply.writeRaw(replyBytes.data(), static_cast<std::int32_t>(replyBytes.size()))
        != static_cast<std::int64_t>(replyBytes.size()))
        return kDispatchFailed;
    reply.rewind();
    return kDispatchOk;
}

// --- HttpBinding.

Remote::HttpBinding::HttpBinding() = default;

Remote::HttpBinding::~HttpBinding()
{
    stop();
    if (FMessenger* messenger = globalMessenger())
        messenger->cancel(this);
}

ResultCode Remote::HttpBinding::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<INetworkServiceListener>(this, iid, object)
        || answerQuery<HTTP::IRequestHandler>(this, iid, object))
        return kResultOk;
    return NetworkProtocolHandler::queryInterface(iid, object);
}

bool Remote::HttpBinding::start(IProtocolListener* listener)
{
    if (!listener)
        return false;
    const TextAttributes& attributes = listener->getAttributes();
    const std::string name = attributes.get(TextAttributes::kName);
    const std::string uniqueID = attributes.get(TextAttributes::kUniqueID);
    auto server = makeObject<HTTP::MultiThreadedServer>(
        name.c_str(), kServiceType, kFirstPort, kEndPort, workerThreadCount.load(), this);
    // Handler and text records are in place before server->start(): a request finds its handler,
    // and a peer's serviceFound ignores a service that lacks the version or the ID.
    server->addRequestHandler(this);
    static_cast<void>(server->getDescription().setTextRecord(kProtocolVersionKey, kProtocolVersion)); // new records
    static_cast<void>(server->getDescription().setTextRecord(kUniqueIDKey, uniqueID.c_str()));
    {
        std::lock_guard locked(m_lock);
        m_server = server;
        m_localID = uniqueID;
    }
    m_serverFailed.store(false);
    // Set before the server can deliver a request.
    setListener(listener);
    // A failure here undoes the listener and the server. Success does not yet mean that a port is
    // open: that failure arrives later as kMsgServerFailed.
    if (server->start(listenBacklog.load()) != 0) {
        setListener(nullptr);
        dropServer();
        return false;
    }
    return true;
}

void Remote::HttpBinding::dropServer()
{
    IPtr<HTTP::MultiThreadedServer> server;
    {
        std::lock_guard locked(m_lock);
        // Moved out under the lock and stopped without it, as getServer() and the discovery
        // methods take the same lock. A second call finds no server and returns, so stop() can
        // follow a failed server.
        server = std::move(m_server);
        m_server = nullptr;
    }
    if (!server)
        return;
    if (INetworkFindServiceManager* manager = server->getFindServiceManager())
        static_cast<void>(manager->stopBrowse(this, kServiceType, kProtocol)); // 1: it never browsed
    server->stop();
    server->removeRequestHandler(this);
}

void Remote::HttpBinding::stop()
{
    // The server goes first, and browsing with it, so that serviceFound does not add ports while
    // the list is being emptied.
    dropServer();
    std::vector<IPtr<HttpPort>> ports;
    {
        std::lock_guard locked(m_lock);
        ports.swap(m_ports);
    }
    IProtocolListener* listener = getListener();
    for (const IPtr<HttpPort>& port : ports) {
        if (listener)
            listener->portClosed(port.get());
        port->close();
    }
    setListener(nullptr);
}

IPtr<HTTP::MultiThreadedServer> Remote::HttpBinding::getServer() const
{
    std::lock_guard locked(m_lock);
    return m_server;
}

std::vector<IPtr<Remote::HttpPort>> Remote::HttpBinding::getPorts() const
{
    std::lock_guard locked(m_lock);
    return m_ports;
}

bool Remote::HttpBinding::handleMessage(IMessage2& message)
{
    // Browsing waits for the running server, whose description serviceFound uses to recognise this
    // node's own service.
    if (message.isMessageID(HTTP::MultiThreadedServer::kMsgServerUp)) {
        if (IPtr<HTTP::MultiThreadedServer> server = getServer())
            if (INetworkFindServiceManager* manager = server->getFindServiceManager())
                static_cast<void>(manager->browse(this, kServiceType, kProtocol)); // always 0
    } else if (message.isMessageID(HTTP::MultiThreadedServer::kMsgServerFailed)) {
        m_serverFailed.store(true);
        dropServer();
    }
    return NetworkProtocolHandler::handleMessage(message);
}

void Remote::HttpBinding::serviceFound(INetworkServiceDescription* service)
{
    IProtocolListener* listener = getListener();
    if (!service || !listener)
        return;
    std::string localID;
    {
        // getServer() locks m_lock itself, so it has to come before the lock below. While the
        // server's port is 0 the comparison is skipped, and the ID check further down is what
        // excludes this node.
        IPtr<HTTP::MultiThreadedServer> server = getServer();
        if (server && server->getDescription().getPort() != 0
            && service->isSameService(static_cast<INetworkServiceDescription*>(&server->getDescription())))
            return; // our own
        std::lock_guard locked(m_lock);
        localID = m_localID;
    }
    // The version is compared as text: "1.0" passes, while "1.1", "1" or a missing record makes
    // the service be ignored.
    const char* version = service->getTextRecordValueForKey(kProtocolVersionKey);
    if (!version || std::strcmp(version, kProtocolVersion) != 0)
        return;
    if (!isUsableNodeID(service->getTextRecordValueForKey(kUniqueIDKey), localID))
        return;
    IPtr<HttpPort> port;
    {
        std::lock_guard locked(m_lock);
        for (const IPtr<HttpPort>& existing : m_ports)
            if (existing->getService()->isSameService(service))
                return;
        port = makeObject<HttpPort>(service);
        m_ports.push_back(port);
    }
    // Called without m_lock, so the listener may call getPorts() from here.
    listener->portOpened(port.get());
}

void Remote::HttpBinding::serviceLost(INetworkServiceDescription* service)
{
    if (!service)
        return;
    IPtr<HttpPort> port;
    {
        std::lock_guard locked(m_lock);
        auto found = std::find_if(m_ports.begin(), m_ports.end(),
            [&](const IPtr<HttpPort>& existing) { return existing->getService()->isSameService(service); });
        if (found == m_ports.end())
            return;
        // The reference moves out before the entry is erased, so the port lives on for the two
        // calls below.
        port = std::move(*found);
        m_ports.erase(found);
    }
    if (IProtocolListener* listener = getListener())
        listener->portClosed(port.get());
    port->close();
}

std::int32_t Remote::HttpBinding::handleRequest(
    HTTP::IRequest& request, HTTP::IResponse& response, bool& /*takenOver*/, HTTP::MultiThreadedServer* /*server*/)
{
    if (std::strcmp(request.getMethod(), "POST") != 0 || std::strcmp(request.getPath(), kCallTarget) != 0)
        return kNotMine;
    response.setStatus(400);
    std::uint64_t length = 0;
    // The length is checked before the body is allocated or read. Zero is refused too, because a
    // call without a record has nothing to dispatch.
    if (request.getHeader().getContentLength(length) != 0 || length == 0 || length > HttpPort::kMaxReplyBytes)
        return kNotMine;
    FStream* connection = request.getStream();
    if (!connection)
        return kNotMine;
    // The body within the connection's read time-out; a stalled one is cut there.
    std::string body;
    if (!readExactly(*connection, body, length))
        return kNotMine;
    auto requestStream = makeObject<FMemoryStream>();
    if (requestStream->writeRaw(body.data(), static_cast<std::int32_t>(body.size()))
        != static_cast<std::int64_t>(body.size()))
        return kNotMine;
    requestStream->rewind();
    auto replyStream = makeObject<FMemoryStream>();
    std::string peerHost;
    if (auto* network = castObject<NStream>(static_cast<FObject*>(connection)))
        peerHost = narrow(network->getRemoteAddress());
    if (IProtocolListener* listener = getListener()) {
        const DispatchResult result = listener->handleCall(*requestStream, *replyStream, peerHost.c_str());
        if (result != kDispatchOk) {
            // A dispatch result that happens to equal kNotMine would pass the request on to other
            // handlers after the listener had it, so it is replaced.
            response.setStatus(500);
            // Any answer but "handled" or "not mine" ends the chain: the server answers 500 and
            // closes the connection.
            return result == kNotMine ? kDispatchNoObject : result;
        }
    }
    std::string replyBytes;
    // A reply above 16 MiB is not sent, matching the limit the calling side applies in exchange().
    if (!contentOf(*replyStream, replyBytes))
        return kDispatchNoObject;
    response.setStatus(200);
    response.setVersion("HTTP/1.1");
    response.setReason("OK");
    if (!replyBytes.empty())
        static_cast<void>(
            response.getHeader().setField("Content-Type", mimeTypeOf(*replyStream).c_str())); // a fixed type
    // Set for an empty reply too: without a Content-Length the calling HttpPort drops its
    // connection, while with 0 it can keep it.
    response.getHeader().setContentLength(replyBytes.size());
    // Head and reply in one write: the head goes into a buffer first.
    IPtr<FStream> kept(connection);
    auto buffer = makeObject<FMemoryStream>();
    response.setStream(buffer.get());
    const std::int32_t sent = response.send();
    response.setStream(kept.get());
    if (sent != HTTP::IResponse::kOk)
        return kDispatchNoObject;
    if (!replyBytes.empty()
        && buffer->writeRaw(replyBytes.data(), static_cast<std::int32_t>(replyBytes.size()))
            != static_cast<std::int64_t>(replyBytes.size()))
        return kDispatchNoObject;
    // A reply cut short ends the connection (the server closes it for any answer but "handled").
    return writeAll(*connection, buffer->getData(), buffer->getSize()) ? kHandled : kDispatchNoObject;
}
