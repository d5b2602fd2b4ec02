/*
 * Runs the raw-stream side of a network protocol: it polls stream servers on one timer and opens
 * stream pairs to other nodes. startStreamServer lists a server once it runs and creates the timer
 * with the first one; stopStreamServer removes a server and ends the timer with the last.
 * openConnection turns a description's two node addresses into hosts, connects both streams and
 * sends the object's reference. The server list has no lock, so these calls belong on one thread.
 */
#include "remote/bindings/NetworkProtocolHandler.h"

#include "core/base/MetaClass.h"
#include "core/base/Result.h"
#include "core/threads/Timer.h"
#include "net/streams/NStream.h"
#include "remote/node/Node.h"
#include "remote/objects/Object.h"
#include "remote/streams/Connection.h"
#include "remote/streams/StreamServer.h"

#include <algorithm>

const MetaClass Remote::NetworkProtocolHandler::kMetaClass("NetworkProtocolHandler",
    &createCmObject<Remote::NetworkProtocolHandler>, nullptr, &Remote::ProtocolHandler::kMetaClass);

namespace {

constexpr std::int32_t kTcp = 6;

// The host of the connected node of the ID: its address up to the last ":"; empty when there is
// no such node or its address has no host.
std::string hostOfNode(const FUID& nodeID)
{
    IPtr<Remote::Node> node = Remote::findConnectedNode(nodeID);
    if (!node)
        return {};
    const std::string address = node->getAddress();
    // The last colon is used so that a host containing colons itself stays whole; ":45001" gives
    // an empty host, which openConnection refuses.
    const std::size_t colon = address.rfind(':');
    return colon == std::string::npos ? std::string() : address.substr(0, colon);
}

IPtr<NStream> connectStream(const std::string& host, std::uint16_t port, std::int32_t byteOrder)
{
    auto stream = makeObject<NStream>(NStream::RecordAddresses::Yes);
    if (!stream->open(host.c_str(), port, kTcp)) {
        static_cast<void>(stream->close()); // true: nothing more to report
        return {};
    }
    // Anything but kLittleEndian, an unknown value included, selects big-endian.
    stream->setByteOrder(byteOrder == FStreamer::kLittleEndian ? FStreamer::kLittleEndian : FStreamer::kBigEndian);
    return stream;
}

} // namespace

Remote::NetworkProtocolHandler::NetworkProtocolHandler() = default;

Remote::NetworkProtocolHandler::~NetworkProtocolHandler()
{
    m_pollTimer = nullptr;
    for (const IPtr<StreamServerInternal>& server : m_streamServers)
        server->stop();
    m_streamServers.clear();
}

std::int32_t Remote::NetworkProtocolHandler::startStreamServer(IStreamServerListener* listener)
{
    if (!listener)
        return kInvalidArgument;
    auto server = makeObject<StreamServerInternal>(listener);
    // A server that fails to start is never listed and goes away with the local reference.
    const std::int32_t result = server->start();
    if (result != 0)
        return result;
    m_streamServers.push_back(server);
    if (!m_pollTimer)
        m_pollTimer = Timer::create(this, kPollPeriodMs);
    return 0;
}

void Remote::NetworkProtocolHandler::stopStreamServer(IStreamServerListener* listener)
{
    auto found = std::find_if(m_streamServers.begin(), m_streamServers.end(),
        [listener](const IPtr<StreamServerInternal>& server) { return server->getListener() == listener; });
    if (found == m_streamServers.end())
        return;
    IPtr<StreamServerInternal> server = *found;
    m_streamServers.erase(found);
    server->stop();
    if (m_streamServers.empty() && m_pollTimer) {
        m_pollTimer->stop();
        m_pollTimer = nullptr;
    }
}

IPtr<Remote::Connection> Remote::NetworkProtocolHandler::openConnection(
    Object* object, ConnectionDescription* description)
{
    if (!object || !description)
        return {};
    FUID sendNode;
    FUID receiveNode;
    std::uint16_t sendPort = 0;
    std::uint16_t receivePort = 0;
    // Both addresses have to parse and name connected nodes before any stream is opened, so a bad
    // description costs no connection.
    if (!parseStreamAddress(description->sendAddress.text8(), sendNode, sendPort)
        || !parseStreamAddress(description->receiveAddress.text8(), receiveNode, receivePort))
        return {};
    const std::string sendHost = hostOfNode(sendNode);
    const std::string receiveHost = hostOfNode(receiveNode);
    if (sendHost.empty() || receiveHost.empty())
        return {};
    IPtr<NStream> output = connectStream(sendHost, sendPort, description->byteOrder);
    if (!output)
        return {};
    IPtr<NStream> input = connectStream(receiveHost, receivePort, description->byteOrder);
    if (!input) {
        // The first stream is already connected here, so it is shut down rather than left open
        // without its partner.
        output->shutdown();
        return {};
    }
    auto connection = makeObject<NetworkConnection>(output.get(), input.get());
    // The reference is the first thing written to the output, ahead of whatever the connection's
    // user sends.
    if (!object->getReference().writeToStream(*output)) {
        connection->close();
        return {};
    }
    return connection;
}

void Remote::NetworkProtocolHandler::pollStreamServers()
{
    // A copy: the list may change while a server is polled.
    const std::vector<IPtr<StreamServerInternal>> servers = m_streamServers;
    // The copy also holds references: a server stopped by another one's poll stays alive, and is
    // still polled, until this round ends.
    for (const IPtr<StreamServerInternal>& server : servers)
        server->poll();
}

void Remote::NetworkProtocolHandler::onTimer(Timer* /*timer*/)
{
    pollStreamServers();
}

IPtr<CmObject> Remote::NetworkProtocolHandler::clone() const
{
    // The copy shares the listener but starts with no stream servers and no timer.
    auto copy = makeObject<NetworkProtocolHandler>();
    copy->setListener(getListener());
    return copy;
}
