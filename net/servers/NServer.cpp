/*
 * Takes a listening TCP socket through its life: the constructor makes it, listen binds it and
 * starts listening, accept turns a new connection into a stream, and close ends it. When the
 * socket cannot be made, m_socket stays null and the calls that need it report failure, nothing or
 * 0. The address texts are worked out on request under a mutex of their own, apart from the atomic
 * state.
 */
#include "net/servers/NServer.h"

#include "core/base/MetaClass.h"
#include "net/streams/NStream.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <array>
#include <cstdio>

const MetaClass NServer::kMetaClass("NServer", &createCmObject<NServer>, nullptr, &CmObject::kMetaClass);

NServer::NServer(std::uint16_t port, std::int32_t protocol)
    : m_port(port)
    , m_socket(makeObject<NSocket>())
{
    if (m_socket->create(AF_INET, SOCK_STREAM, protocol) != 0)
        m_socket = nullptr;
}

NServer::~NServer()
{
    close();
}

bool NServer::listen(std::int32_t backlog)
{
    if (!m_socket)
        return false;
    m_state = State::Starting;
    // A failed listen closes the socket for good, since an NSocket cannot be created twice;
    // another port needs a new NServer.
    if (m_socket->bind(m_port) != 0 || m_socket->listen(backlog) != 0) {
        m_socket->close();
        m_state = State::Closed;
        return false;
    }
    m_state = State::Listening;
    return true;
}

IPtr<NStream> NServer::accept()
{
    if (!m_socket)
        return {};
    IPtr<NSocket> accepted = m_socket->accept(nullptr, nullptr, NSocket::AcceptRetry::No);
    if (!accepted)
        return {};
    return makeObject<NStream>(accepted);
}

bool NServer::isConnectionWaiting()
{
    return m_socket && m_state.load() == State::Listening
        && m_socket->waitReady(NSocket::WaitKind::Readable, NSocket::kDoNotWait);
}

std::uint16_t NServer::getPort()
{
    std::uint16_t port = 0;
    if (!m_socket || m_socket->getLocalAddress(nullptr, &port) != 0)
        return 0;
    m_port = port;
    return port;
}

std::string NServer::getAddress()
{
    computeAddressTexts();
    std::lock_guard lock(m_textMutex);
    return m_address;
}

std::string NServer::getHostName()
{
    computeAddressTexts();
    std::lock_guard lock(m_textMutex);
    return m_hostName;
}

void NServer::close()
{
    if (m_socket)
        m_socket->close();
    m_state = State::Closed;
}

void NServer::computeAddressTexts()
{
    std::lock_guard lock(m_textMutex);
    if (m_textsComputed || !m_socket || !NStream::isReverseLookupAllowed())
        return;
    // Set before the look-up, so a failed one is not repeated; while look-ups are not allowed it
    // stays false and a later request tries again.
    m_textsComputed = true;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    if (m_socket->getLocalAddress(&ip, &port) != 0)
        return;
    m_port = port;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ip;
    std::array<char, NI_MAXHOST> host {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host.data(), host.size(), nullptr, 0,
            NI_NAMEREQD)
        != 0)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&ip);
    std::array<char, 16> dotted {};
    std::snprintf(dotted.data(), dotted.size(), "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    m_hostName = host.data();
    m_address = dotted.data();
}
