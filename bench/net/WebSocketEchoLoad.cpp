#include "WebSocketEchoLoad.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace EchoLoad {

namespace {

using Clock = std::chrono::steady_clock;

// One blocking loopback connection; closed when it goes.
class Connection {
public:
    explicit Connection(std::uint16_t port)
        : m_descriptor(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        m_open = m_descriptor >= 0
            && ::connect(m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
            && ::setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
    }
    ~Connection()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    [[nodiscard]] bool isOpen() const { return m_open; }

    bool send(const std::string& bytes) const
    {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t count = ::send(m_descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                return false;
            sent += static_cast<std::size_t>(count);
        }
        return true;
    }

    bool receive(char* into, std::size_t size) const
    {
        for (std::size_t got = 0; got < size;) {
            const ssize_t count = ::recv(m_descriptor, into + got, size - got, 0);
            if (count <= 0)
                return false;
            got += static_cast<std::size_t>(count);
        }
        return true;
    }

    // The response head up to its empty line; a head byte at a time, so no frame byte is taken.
    bool upgrade()
    {
        if (!send("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"))
            return false;
        std::string head;
        char byte = 0;
        while (!head.ends_with("\r\n\r\n") && head.size() < 4096 && receive(&byte, 1))
            head += byte;
        return head.starts_with("HTTP/1.1 101 ") && head.ends_with("\r\n\r\n");
    }

private:
    int m_descriptor;
    bool m_open = false;
};

// A masked text frame of the payload, as a client must send it.
std::string maskedTextFrame(const std::string& payload)
{
    constexpr std::array<char, 4> kMask { 0x12, 0x34, 0x56, 0x78 };
    std::string frame(1, '\x81');
    const std::size_t size = payload.size();
    if (size <= 125) {
        frame += static_cast<char>(0x80 | size);
    } else {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(size >> 8);
        frame += static_cast<char>(size & 0xFF);
    }
    frame.append(kMask.data(), kMask.size());
    for (std::size_t i = 0; i < size; ++i)
        frame += static_cast<char>(payload[i] ^ kMask[i % 4]);
    return frame;
}

// The unmasked text frame a server sends back for the payload.
std::string serverTextFrameHead(std::size_t size)
{
    std::string head(1, '\x81');
    if (size <= 125) {
        head += static_cast<char>(size);
    } else {
        head += static_cast<char>(126);
        head += static_cast<char>(size >> 8);
        head += static_cast<char>(size & 0xFF);
    }
    return head;
}

} // namespace

std::optional<Figures> run(std::uint16_t port, int clients, std::size_t bytes, std::chrono::seconds duration)
{
    if (bytes > 65535)
        return std::nullopt; // the frames here use the 7-bit and 16-bit length forms only
    const std::string payload(bytes, 'x');
    const std::string frame = maskedTextFrame(payload);
    const std::string expected = serverTextFrameHead(bytes) + payload;

    std::vector<std::vector<std::uint32_t>> latencies(static_cast<std::size_t>(clients));
    std::atomic<bool> failed = false;
    std::latch connected(clients);
    Clock::time_point start;
    Clock::time_point end;
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < clients; ++i)
            threads.emplace_back([&, i] {
                Connection connection(port);
                const bool ready = connection.isOpen() && connection.upgrade();
                if (!ready)
                    failed = true;
                connected.arrive_and_wait();
                if (!ready)
                    return;
                const auto deadline = Clock::now() + duration;
                std::string echo(expected.size(), '\0');
                auto& samples = latencies[static_cast<std::size_t>(i)];
                while (!failed) {
                    const auto sent = Clock::now();
                    if (sent >= deadline)
                        break;
                    if (!connection.send(frame) || !connection.receive(echo.data(), echo.size()) || echo != expected) {
                        failed = true;
                        break;
                    }
                    samples.push_back(static_cast<std::uint32_t>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - sent).count()));
                }
            });
        connected.wait();
        start = Clock::now();
    }
    end = Clock::now();
    if (failed)
        return std::nullopt;

    std::vector<std::uint32_t> all;
    for (const auto& samples : latencies)
        all.insert(all.end(), samples.begin(), samples.end());
    if (all.empty())
        return std::nullopt;
    const auto percentile = [&](double fraction) {
        auto at = all.begin() + static_cast<std::ptrdiff_t>(fraction * double(all.size() - 1));
        std::nth_element(all.begin(), at, all.end());
        return double(*at) / 1000.0;
    };
    Figures figures;
    figures.p50Microseconds = percentile(0.50);
    figures.p99Microseconds = percentile(0.99);
    figures.messagesPerSecond = double(all.size()) / std::chrono::duration<double>(end - start).count();
    return figures;
}

} // namespace EchoLoad
