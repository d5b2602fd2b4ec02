#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace NetTestSupport {

// One TCP connection to 127.0.0.1 that speaks bytes, with bounded waits; from another loopback
// address (such as 127.0.0.2) when a source is given.
class RawClient {
public:
    explicit RawClient(std::uint16_t port, const char* source = nullptr)
        : m_descriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in from {};
        from.sin_family = AF_INET;
        const bool bound = source == nullptr
            || (::inet_pton(AF_INET, source, &from.sin_addr) == 1
                && ::bind(m_descriptor, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected
            = bound && ::connect(m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { drop(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    [[nodiscard]] bool isConnected() const { return m_connected; }
    void drop()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
    }

    // Ends the connection with a reset, as the kernel does for a killed process with unread input.
    void reset()
    {
        const linger abort { 1, 0 };
        ::setsockopt(m_descriptor, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        drop();
    }

    bool send(const std::string& bytes) const
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Tells the peer that nothing more comes (the request is whole).
    void endSending() const { ::shutdown(m_descriptor, SHUT_WR); }

    // Reads until count bytes came, the peer closed or the time ran out.
    std::string receive(std::size_t count, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_received.size() < count && !m_ended) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p { m_descriptor, POLLIN, 0 };
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[65536];
            const ssize_t n = ::recv(m_descriptor, buffer, sizeof buffer, 0);
            if (n <= 0)
                m_ended = true;
            else
                m_received.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string taken = m_received.substr(0, std::min(count, m_received.size()));
        m_received.erase(0, taken.size());
        return taken;
    }

    // The response head, up to and with its empty line.
    std::string receiveHead(std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
    {
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            const std::string byte = receive(1, limit);
            if (byte.empty())
                break;
            head += byte;
        }
        return head;
    }

    // True when the peer closed within the limit; what came before goes to *rest.
    bool closedWithin(std::chrono::milliseconds limit, std::string* rest = nullptr)
    {
        const std::string left = receive(SIZE_MAX, limit);
        if (rest != nullptr)
            *rest = left;
        return m_ended;
    }

private:
    int m_descriptor;
    bool m_connected = false;
    bool m_ended = false;
    std::string m_received;
};

} // namespace NetTestSupport
