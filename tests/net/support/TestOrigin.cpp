/*
 * Serves scripted answers from one background thread, which takes a connection, reads its head,
 * records it, asks the script and sends the result before it accepts the next. The constructor
 * opens the port and starts the thread; the destructor stops and joins it. The recorded heads are
 * guarded by a mutex, while the connection count and the stop flag are atomic.
 */
#include "TestOrigin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace NetTestSupport {

namespace {

constexpr std::size_t kMaxHeadBytes = 64 * 1024;
// Short waits let the loops look at their end conditions again even when nothing arrives.
constexpr int kPollMs = 20;

// The request head up to and including the empty line; what came when the peer stops sending.
std::string readHead(int connection, std::chrono::steady_clock::time_point deadline)
{
    std::string head;
    while (head.size() < kMaxHeadBytes && head.find("\r\n\r\n") == std::string::npos
        && std::chrono::steady_clock::now() < deadline) {
        pollfd entry { connection, POLLIN, 0 };
        if (::poll(&entry, 1, kPollMs) <= 0)
            continue;
        char buffer[1024];
        const ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
        if (received <= 0)
            break;
        // One read may bring bytes from beyond the empty line; they stay in the result.
        head.append(buffer, std::size_t(received));
    }
    return head;
}

} // namespace

TestOrigin::TestOrigin(Script script, std::size_t maxConnections, int timeLimitMs)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address carries port 0, so the system picks one and getsockname writes it back. On
    // failure the port stays 0 and no thread starts.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 8) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread(&TestOrigin::serve, this, std::move(script), maxConnections, timeLimitMs);
}

TestOrigin::~TestOrigin()
{
    // The thread polls the listener, so it must have ended before the descriptor is closed.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

std::vector<std::string> TestOrigin::getRequests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

void TestOrigin::serve(Script script, std::size_t maxConnections, int timeLimitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    while (!m_stop && m_connections < maxConnections && std::chrono::steady_clock::now() < deadline) {
        pollfd entry { m_listener, POLLIN, 0 };
        if (::poll(&entry, 1, kPollMs) <= 0)
            continue;
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        // Counted before the head is read, so the count can run ahead of the recorded requests.
        const std::size_t index = m_connections++;
        const std::string request = readHead(connection, deadline);
        {
            const std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        // The script runs on the server thread and outside the lock, so what it shares with the
        // test needs its own protection.
        const std::string answer = script(index, request);
        for (std::size_t sent = 0; sent < answer.size();) {
            // The flag turns a peer that has gone into an error result; without it SIGPIPE could
            // end the test program.
            const ssize_t count = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                break;
            sent += std::size_t(count);
        }
        ::close(connection);
    }
}

} // namespace NetTestSupport
