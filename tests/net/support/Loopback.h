#pragma once

#include "net/sockets/NSocket.h"

#include <sys/socket.h>

#include <cstdint>
#include <utility>

namespace NetTestSupport {

// A listening TCP socket on a port the system chose (every interface; the tests reach it only at
// 127.0.0.1), and that port. Empty when it cannot be made.
inline std::pair<IPtr<NSocket>, std::uint16_t> listenOnFreePort()
{
    auto listener = makeObject<NSocket>();
    std::uint16_t port = 0;
    if (listener->create(AF_INET, SOCK_STREAM, 0) != 0 || listener->bind(0) != 0 || listener->listen(8) != 0
        || listener->getLocalAddress(nullptr, &port) != 0)
        return {};
    return { listener, port };
}

// Both ends of one loopback TCP connection: the connecting one first.
inline std::pair<IPtr<NSocket>, IPtr<NSocket>> connectedPair()
{
    auto [listener, port] = listenOnFreePort();
    if (!listener)
        return {};
    auto client = makeObject<NSocket>();
    if (client->create(AF_INET, SOCK_STREAM, 0) != 0 || client->connect("127.0.0.1", port) != 0)
        return {};
    auto server = listener->accept(nullptr, nullptr, NSocket::AcceptRetry::No);
    return { client, server };
}

} // namespace NetTestSupport
