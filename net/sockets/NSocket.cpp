/*
 * Wraps one socket descriptor so that several threads can use it while another closes it. A call
 * takes the descriptor with enter, works without the mutex and gives it back with leave; close
 * marks the socket closed and shuts it down, which wakes blocked calls, and the descriptor itself
 * is released by whoever is last. Stream transfers go through transferOnce, which retries after
 * signals and tells a would-wait result from a failure. m_nonBlocking remembers the mode wanted,
 * also before there is a socket.
 */
#include "net/sockets/NSocket.h"

#include "core/threads/FThread.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

const MetaClass NSocket::kMetaClass("NSocket", &createCmObject<NSocket>, nullptr, &CmObject::kMetaClass);

namespace {

constexpr std::int32_t kAcceptRetryMs = 20;

short pollEventsFor(NSocket::WaitKind kind)
{
    switch (kind) {
    case NSocket::WaitKind::Readable:
        return POLLIN;
    case NSocket::WaitKind::Writable:
        return POLLOUT;
    case NSocket::WaitKind::Exceptional:
        return POLLPRI;
    }
    return 0;
}

// What select() would have reported as set for the kind: the end of the peer and errors make a
// socket readable and writable.
bool isReady(NSocket::WaitKind kind, short revents)
{
    if (kind == NSocket::WaitKind::Exceptional)
        return (revents & POLLPRI) != 0;
    // poll reports POLLHUP and POLLERR without being asked, so a waiter wakes on them and learns
    // of the end or the error from its next transfer.
    return (revents & (pollEventsFor(kind) | POLLHUP | POLLERR)) != 0;
}

// poll() on one descriptor, resumed after signals with what is left of the time.
int pollOne(pollfd& entry, std::int32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int result = ::poll(&entry, 1, timeoutMs);
        if (result >= 0 || errno != EINTR)
            return result;
        // A wait of 500 ms interrupted after 200 goes on with 300. The remainder stops at 0, since
        // a negative time would make poll wait without end; waits of 0 and -1 are repeated
        // unchanged.
        if (timeoutMs > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            timeoutMs = static_cast<std::int32_t>(std::max<std::int64_t>(left.count(), 0));
        }
    }
}

bool parseDottedAddress(const char* host, in_addr& address)
{
    return ::inet_pton(AF_INET, host, &address) == 1;
}

bool resolveHost(const char* host, std::uint16_t port, std::int32_t protocol, sockaddr_in& address)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = protocol;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr)
        return false;
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);
    return true;
}

} // namespace

// Takes over the descriptor, which close or the last leave releases. Any negative value becomes
// -1, the one value the other methods test for.
NSocket::NSocket(std::int64_t descriptor)
    : m_descriptor(descriptor < 0 ? -1 : descriptor)
{ }

NSocket::~NSocket()
{
    close();
}

bool NSocket::isClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

// Counts the caller as a user, so close leaves the descriptor number alone until the matching
// leave; otherwise the system could give the number to another connection in the middle of a call.
// After -1 nothing was counted and leave must not be called.
int NSocket::enter()
{
    std::lock_guard lock(m_mutex);
    if (m_descriptor == -1 || m_closed)
        return -1;
    ++m_users;
    return static_cast<int>(m_descriptor);
}

void NSocket::leave()
{
    std::lock_guard lock(m_mutex);
    // With one thread in recv, m_users is 1: close shuts the socket down but does not release it,
    // recv returns, and this leave brings the count to 0 and releases it. m_released keeps that to
    // one time.
    if (--m_users == 0 && m_closed && !m_released) {
        m_released = true;
        ::close(static_cast<int>(m_descriptor));
    }
}

std::int32_t NSocket::create(std::int32_t family, std::int32_t type, std::int32_t protocol)
{
    std::lock_guard lock(m_mutex);
    // A socket is made once: a second one would lose the first (or, once closed, its last user).
    if (m_descriptor != -1)
        return kNoSocket;
    const int descriptor = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (descriptor == -1)
        return kNoSocket;
    m_descriptor = descriptor;
    m_protocol = protocol;
    // Applies a mode chosen before there was a socket; if that fails, the flag goes back to what
    // the socket really does.
    if (m_nonBlocking && !applyNonBlocking(descriptor, true))
        m_nonBlocking = false;
    return 0;
}

std::int32_t NSocket::connect(const char* host, std::uint16_t port, std::int32_t timeoutMs)
{
    const int descriptor = enter();
    if (descriptor == -1)
        return kNoSocket;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // A dotted address needs no look-up. timeoutMs bounds the connecting alone; the time a name
    // look-up takes comes on top.
    bool resolved = host != nullptr && parseDottedAddress(host, address.sin_addr);
    if (!resolved && host != nullptr && *host != '\0')
        resolved = resolveHost(host, port, m_protocol, address);
    std::int32_t result = kConnectFailed;
    if (resolved)
        result = connectWithin(descriptor, address, timeoutMs > 0 ? timeoutMs : kDefaultConnectTimeoutMs);
    leave();
    return result;
}

std::int32_t NSocket::connectWithin(int descriptor, const sockaddr_in& address, std::int32_t timeoutMs)
{
    // The connection is started without waiting and then waited for with a bound; a blocking
    // connect to a silent address would wait for the system's own limit (minutes).
    const bool wasNonBlocking = isNonBlocking();
    if (!wasNonBlocking && !applyNonBlocking(descriptor, true))
        return kConnectFailed;
    int connected = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    std::int32_t result = connected == 0 ? 0 : kConnectFailed;
    // After EINTR the connection goes on in the background just as after EINPROGRESS, so both are
    // waited for.
    if (connected == -1 && (errno == EINPROGRESS || errno == EINTR)) {
        pollfd entry { descriptor, POLLOUT, 0 };
        const int ready = pollOne(entry, timeoutMs);
        if (ready == 0) {
            result = kTimedOut;
        } else if (ready > 0) {
            // Writable means that the attempt has ended, not that it succeeded; SO_ERROR holds its
            // result.
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                result = 0;
        }
    }
    // Brings back the blocking mode the socket had; one left in the wrong mode counts as a failed
    // connect even when the peer answered.
    if (!wasNonBlocking && !applyNonBlocking(descriptor, false))
        result = kConnectFailed;
    return result;
}

std::int32_t NSocket::bind(std::uint16_t port)
{
    const int descriptor = enter();
    if (descriptor == -1)
        return kNoSocket;
    const int on = 1;
    // Lets a restarted server bind its port while old connections of it are still in TIME_WAIT.
    static_cast<void>(::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on)); // bind reports
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    const int bound = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    leave();
    return bound == 0 ? 0 : kBindFailed;
}

std::int32_t NSocket::listen(std::int32_t backlog)
{
    const int descriptor = enter();
    if (descriptor == -1)
        return kNoSocket;
    const int listening = ::listen(descriptor, backlog);
    leave();
    return listening == 0 ? 0 : kListenFailed;
}

IPtr<NSocket> NSocket::accept(void* address, std::uint32_t* addressLength, AcceptRetry retry)
{
    const int descriptor = enter();
    if (descriptor == -1)
        return {};
    sockaddr_storage peer {};
    socklen_t peerLength = sizeof peer;
    int accepted = -1;
    for (;;) {
        peerLength = sizeof peer;
        accepted = ::accept4(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (accepted != -1)
            break;
        if (errno == EINTR)
            continue;
        // A blocking socket gives up at the first error other than a signal. A non-blocking one
        // asked to retry sleeps and tries again after any error until it is closed, and stays
        // counted as a user meanwhile.
        if (!m_nonBlocking || retry == AcceptRetry::No || isClosed())
            break;
        FThread::sleep(kAcceptRetryMs);
    }
    leave();
    if (accepted == -1)
        return {};
    // Copies no more than the caller has room for but reports the full length, as accept does:
    // with room for 8 bytes and a 16-byte IPv4 address, 8 are copied and 16 reported.
    if (address != nullptr && addressLength != nullptr)
        std::memcpy(address, &peer, std::min<std::size_t>(*addressLength, peerLength));
    if (addressLength != nullptr)
        *addressLength = peerLength;
    auto socket = makeObject<NSocket>(accepted);
    // On Linux an accepted socket does not inherit the listener's non-blocking mode.
    if (m_nonBlocking)
        static_cast<void>(socket->setNonBlocking(true, WithoutSocket::Fail)); // a failure leaves it blocking
    return socket;
}

// A second call does nothing. The shutdown makes blocked calls of other threads return; while
// users are left, the descriptor is released by the last leave instead.
void NSocket::close()
{
    std::lock_guard lock(m_mutex);
    if (m_closed || m_descriptor == -1)
        return;
    m_closed = true;
    const int descriptor = static_cast<int>(m_descriptor);
    ::shutdown(descriptor, SHUT_RDWR);
    if (m_users == 0) {
        m_released = true;
        ::close(descriptor);
    }
}

// Ends the connection in both directions but keeps the descriptor: the socket does not count as
// closed, and close is still due.
void NSocket::disconnect()
{
    const int descriptor = enter();
    if (descriptor == -1)
        return;
    ::shutdown(descriptor, SHUT_RDWR);
    leave();
}

bool NSocket::waitReady(WaitKind kind, std::int32_t timeoutMs)
{
    if (pollEventsFor(kind) == 0)
        return false;
    const int descriptor = enter();
    if (descriptor == -1)
        return false;
    pollfd entry { descriptor, pollEventsFor(kind), 0 };
    // Negative times other than kWaitForever become 0, because poll would take them as waiting
    // without end.
    const int waitMs = timeoutMs == kWaitForever ? -1 : timeoutMs < 0 ? 0 : timeoutMs;
    const int result = pollOne(entry, waitMs);
    leave();
    return result > 0 && isReady(kind, entry.revents);
}

// Returns true on failure, and count is then left as it was.
bool NSocket::bytesAvailable(std::int32_t& count)
{
    const int descriptor = enter();
    if (descriptor == -1)
        return true;
    int waiting = 0;
    const bool failed = ::ioctl(descriptor, FIONREAD, &waiting) != 0;
    leave();
    if (!failed)
        count = waiting;
    return failed;
}

// Ends with one finished system call, so fewer bytes than asked may move and the caller goes on
// from there. -1 is a failure; kWouldWait is returned just for Waiting::Never, while a
// non-blocking socket used with AsTheSocketDoes gives -1 when it would wait.
template <typename Transfer> std::int64_t NSocket::transferOnce(Transfer transfer, Waiting waiting)
{
    const int descriptor = enter();
    if (descriptor == -1)
        return -1;
    ssize_t moved = 0;
    do
        moved = transfer(descriptor);
    while (moved == -1 && errno == EINTR);
    // errno is read before leave, which may close the descriptor and change it.
    const bool wouldWait = waiting == Waiting::Never && moved == -1 && (errno == EAGAIN || errno == EWOULDBLOCK);
    leave();
    return wouldWait ? kWouldWait : moved;
}

std::int64_t NSocket::receive(void* buffer, std::int32_t length)
{
    if (buffer == nullptr || length < 0)
        return -1;
    const auto size = static_cast<std::size_t>(length);
    // Clears the whole buffer first: of 100 bytes with 20 received, the other 80 are 0. peek and
    // receiveNow leave the rest of the buffer as it was.
    std::memset(buffer, 0, size);
    return transferOnce([&](int descriptor) { return ::recv(descriptor, buffer, size, 0); }, Waiting::AsTheSocketDoes);
}

std::int64_t NSocket::peek(void* buffer, std::int32_t length)
{
    if (buffer == nullptr || length < 0)
        return -1;
    const auto size = static_cast<std::size_t>(length);
    return transferOnce(
        [&](int descriptor) { return ::recv(descriptor, buffer, size, MSG_PEEK); }, Waiting::AsTheSocketDoes);
}

std::int64_t NSocket::send(const void* data, std::int32_t length)
{
    if (data == nullptr || length < 0)
        return -1;
    const auto size = static_cast<std::size_t>(length);
    // MSG_NOSIGNAL turns a connection closed by the peer into -1 instead of a SIGPIPE, which would
    // end the process by default.
    return transferOnce(
        [&](int descriptor) { return ::send(descriptor, data, size, MSG_NOSIGNAL); }, Waiting::AsTheSocketDoes);
}

std::int64_t NSocket::receiveNow(void* buffer, std::int32_t length)
{
    if (buffer == nullptr || length < 0)
        return -1;
    const auto size = static_cast<std::size_t>(length);
    return transferOnce([&](int descriptor) { return ::recv(descriptor, buffer, size, MSG_DONTWAIT); }, Waiting::Never);
}

std::int64_t NSocket::sendNow(const void* data, std::int32_t length)
{
    if (data == nullptr || length < 0)
        return -1;
    const auto size = static_cast<std::size_t>(length);
    return transferOnce(
        [&](int descriptor) { return ::send(descriptor, data, size, MSG_NOSIGNAL | MSG_DONTWAIT); }, Waiting::Never);
}

std::int64_t NSocket::sendPairNow(
    const void* first, std::size_t firstLength, const void* second, std::size_t secondLength, bool moreFollows)
{
    // Both pieces go out in one call without being joined first. The result counts over both: with
    // 100 and 1000 bytes, 300 means the first piece and 200 bytes of the second.
    iovec pieces[2] = { { const_cast<void*>(first), firstLength }, { const_cast<void*>(second), secondLength } };
    msghdr message {};
    message.msg_iov = pieces;
    message.msg_iovlen = secondLength > 0 ? 2 : 1;
    const int flags = MSG_NOSIGNAL | MSG_DONTWAIT | (moreFollows ? MSG_MORE : 0);
    return transferOnce([&](int descriptor) { return ::sendmsg(descriptor, &message, flags); }, Waiting::Never);
}

std::int64_t NSocket::sendFileNow(int fileDescriptor, std::int64_t& offset, std::size_t count)
{
    if (fileDescriptor < 0 || offset < 0)
        return -1;
    // Given a position, sendfile leaves the file's own offset alone and moves the position by what
    // it sent: from 1000, 400 bytes sent leave offset at 1400.
    off_t position = static_cast<off_t>(offset);
    const std::int64_t sent = transferOnce(
        [&](int descriptor) { return ::sendfile(descriptor, fileDescriptor, &position, count); }, Waiting::Never);
    offset = static_cast<std::int64_t>(position);
    return sent;
}

std::int64_t NSocket::receiveFrom(
    void* buffer, std::int32_t length, std::uint32_t* ipNetworkOrder, std::uint16_t* portNetworkOrder)
{
    if (buffer == nullptr || length < 0)
        return -1;
    const int descriptor = enter();
    if (descriptor == -1)
        return -1;
    sockaddr_in sender {};
    socklen_t senderLength = sizeof sender;
    ssize_t received = 0;
    do
        received = ::recvfrom(descriptor, buffer, static_cast<std::size_t>(length), 0,
            reinterpret_cast<sockaddr*>(&sender), &senderLength);
    while (received == -1 && errno == EINTR);
    leave();
    if (received >= 0) {
        if (ipNetworkOrder != nullptr)
            *ipNetworkOrder = sender.sin_addr.s_addr;
        // The port stays in network order, while sendTo takes it in host order, so a reply
        // converts it with ntohs first: port 80 reads as 20480 on a little-endian machine.
        if (portNetworkOrder != nullptr)
            *portNetworkOrder = sender.sin_port;
    }
    return received;
}

std::int64_t NSocket::sendTo(const void* data, std::int32_t length, std::uint32_t ipNetworkOrder, std::uint16_t port)
{
    if (data == nullptr || length < 0)
        return -1;
    const int descriptor = enter();
    if (descriptor == -1)
        return -1;
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = ipNetworkOrder;
    target.sin_port = htons(port);
    const ssize_t sent = ::sendto(descriptor, data, static_cast<std::size_t>(length), MSG_NOSIGNAL,
        reinterpret_cast<const sockaddr*>(&target), sizeof target);
    leave();
    return sent;
}

std::int32_t NSocket::getLocalAddress(std::uint32_t* ip, std::uint16_t* port)
{
    return readAddress(AddressSide::Local, ip, port);
}

std::int32_t NSocket::getPeerAddress(std::uint32_t* ip, std::uint16_t* port)
{
    return readAddress(AddressSide::Peer, ip, port);
}

std::int32_t NSocket::readAddress(AddressSide side, std::uint32_t* ip, std::uint16_t* port)
{
    const auto query = side == AddressSide::Local ? &::getsockname : &::getpeername;
    const int descriptor = enter();
    sockaddr_in address {};
    socklen_t length = sizeof address;
    const bool read = descriptor != -1 && query(descriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0
        && address.sin_family == AF_INET;
    if (descriptor != -1)
        leave();
    // On failure the port becomes 0 but ip keeps its old value. On success port is in host order
    // and ip in network order.
    if (port != nullptr)
        *port = read ? ntohs(address.sin_port) : 0;
    if (read && ip != nullptr)
        *ip = address.sin_addr.s_addr;
    return read ? 0 : kAddressUnreadable;
}

bool NSocket::setOption(int level, int name, int value)
{
    const int descriptor = enter();
    if (descriptor == -1)
        return false;
    const bool set = ::setsockopt(descriptor, level, name, &value, sizeof value) == 0;
    leave();
    return set;
}

std::int32_t NSocket::getOption(int name)
{
    const int descriptor = enter();
    if (descriptor == -1)
        return 0;
    int value = 0;
    socklen_t length = sizeof value;
    const bool read = ::getsockopt(descriptor, SOL_SOCKET, name, &value, &length) == 0;
    leave();
    return read ? value : 0;
}

bool NSocket::setReceiveBufferSize(std::int32_t bytes)
{
    // The setters built on setOption return true on failure, the opposite of setOption itself.
    return !setOption(SOL_SOCKET, SO_RCVBUF, bytes);
}

bool NSocket::setSendBufferSize(std::int32_t bytes)
{
    return !setOption(SOL_SOCKET, SO_SNDBUF, bytes);
}

std::int32_t NSocket::getReceiveBufferSize()
{
    return getOption(SO_RCVBUF);
}

std::int32_t NSocket::getSendBufferSize()
{
    return getOption(SO_SNDBUF);
}

bool NSocket::setNoDelay(bool on)
{
    return !setOption(IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

bool NSocket::setBroadcast(bool on)
{
    return !setOption(SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}

bool NSocket::applyNonBlocking(int descriptor, bool on)
{
    // Changes the descriptor but not m_nonBlocking, so the temporary switch in connectWithin
    // leaves the remembered mode alone.
    int value = on ? 1 : 0;
    return ::ioctl(descriptor, FIONBIO, &value) == 0;
}

std::int32_t NSocket::setNonBlocking(bool on, WithoutSocket withoutSocket)
{
    const int descriptor = enter();
    // With no socket yet, the mode is just remembered and create applies it; a closed socket takes
    // this way too.
    if (descriptor == -1) {
        if (withoutSocket == WithoutSocket::Fail)
            return -1;
        std::lock_guard lock(m_mutex);
        m_nonBlocking = on;
        return 0;
    }
    const bool applied = applyNonBlocking(descriptor, on);
    leave();
    if (!applied)
        return -1;
    std::lock_guard lock(m_mutex);
    m_nonBlocking = on;
    return 0;
}

IPtr<CmObject> NSocket::clone() const
{
    // A descriptor has one owner: the copy starts without a socket.
    return makeObject<NSocket>();
}

std::string NSocket::formatAddress(std::uint32_t ipNetworkOrder)
{
    const std::uint32_t ip = ntohl(ipNetworkOrder);
    return std::to_string(ip >> 24) + '.' + std::to_string((ip >> 16) & 0xFF) + '.' + std::to_string((ip >> 8) & 0xFF)
        + '.' + std::to_string(ip & 0xFF);
}
