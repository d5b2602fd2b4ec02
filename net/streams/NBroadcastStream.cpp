/*
 * Sends or receives UDP datagrams over the socket that NStream holds, with the mode fixing which
 * direction works. openPort must come first, since it makes the socket and stores the port that
 * write sends to. Each received datagram replaces the recorded remote address, so that address
 * belongs to the latest read.
 */
#include "net/streams/NBroadcastStream.h"

#include <netinet/in.h>
#include <sys/socket.h>

const MetaClass NBroadcastStream::kMetaClass(
    "NBroadcastStream", &createCmObject<NBroadcastStream>, nullptr, &NStream::kMetaClass);

NBroadcastStream::NBroadcastStream(Mode mode)
    : m_mode(mode)
{ }

bool NBroadcastStream::openPort(std::uint16_t port)
{
    m_port = port;
    if (!isNetworkReady())
        return false;
    auto socket = createSocket(SOCK_DGRAM, 0);
    if (!socket)
        return false;
    // setBroadcast answers true on failure, hence the negation.
    if (m_mode == Mode::Sender)
        return !socket->setBroadcast(true);
    if (socket->bind(port) != 0)
        return false;
    recordLocalAddress();
    return true;
}

std::int32_t NBroadcastStream::read(void* buffer, std::int32_t length)
{
    auto socket = getSocket();
    if (m_mode != Mode::Receiver || !isNetworkReady() || !socket || buffer == nullptr || length <= 0)
        return 0;
    // Closing the socket also ends the wait, so the closed check keeps that wake-up from being
    // taken for a datagram.
    if (!socket->waitReady(NSocket::WaitKind::Readable, NSocket::kWaitForever) || socket->isClosed())
        return 0;
    std::uint32_t senderIp = 0;
    std::uint16_t senderPort = 0;
    const std::int64_t received = socket->receiveFrom(buffer, length, &senderIp, &senderPort);
    if (received < 0)
        return 0;
    setRemote(senderIp, senderPort);
    const auto count = static_cast<std::int32_t>(received);
    countReceived(count);
    tellMonitor(buffer, count, IStreamDataMonitor::Direction::Received);
    return count;
}

std::int32_t NBroadcastStream::write(const void* data, std::int32_t length)
{
    auto socket = getSocket();
    if (m_mode != Mode::Sender || !isNetworkReady() || !socket || data == nullptr || length < 0)
        return 0;
    // An empty datagram is allowed, and an error's negative answer goes to the caller unchanged.
    const std::int64_t sent = socket->sendTo(data, length, htonl(m_destination), m_port);
    if (sent > 0)
        tellMonitor(data, static_cast<std::int32_t>(sent), IStreamDataMonitor::Direction::Sent);
    return static_cast<std::int32_t>(sent);
}

IPtr<CmObject> NBroadcastStream::clone() const
{
    return adopt<CmObject>(new NBroadcastStream(*this));
}
