#include "net/streams/NUDPStream.h"

#include <sys/socket.h>

const MetaClass NUDPStream::kMetaClass("NUDPStream", &createCmObject<NUDPStream>, nullptr, &NStream::kMetaClass);

bool NUDPStream::open(const char* host, std::uint16_t port, std::int32_t protocol)
{
    if (!isNetworkReady())
        return false;
    auto socket = createSocket(SOCK_DGRAM, protocol);
    if (!socket || socket->connect(host, port) != 0)
        return false;
    recordLocalAddress();
    recordPeerAddress();
    setOpen(true);
    return true;
}

std::int32_t NUDPStream::read(void* buffer, std::int32_t length)
{
    // A datagram arrives whole or not at all: one receive, never a loop that waits for more.
    auto socket = getSocket();
    if (!isNetworkReady() || !socket || buffer == nullptr || length <= 0)
        return 0;
    const std::int64_t received = socket->receive(buffer, length);
    if (received <= 0)
        return 0;
    const auto count = static_cast<std::int32_t>(received);
    countReceived(count);
    tellMonitor(buffer, count, IStreamDataMonitor::Direction::Received);
    return count;
}

IPtr<CmObject> NUDPStream::clone() const
{
    return adopt(new NUDPStream(*this)); // the copy constructor is protected
}
