/*
 * Puts a closed-loop load on a WebSocket server: each client thread owns one blocking connection,
 * upgrades it, and sends its next request only after the previous reply has arrived. The masked
 * request and the exact reply bytes are built once, before the threads start, and are only read by
 * them. Each thread writes its latencies to its own slot, so the one thing they all write is the
 * flag that stops every client after a failure. The slots are merged into percentiles and a rate
 * once all threads are joined.
 */
#include "WebSocketEchoLoad.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace EchoLoad {

namespace {

using Clock = std::chrono::steady_clock;

// One blocking loopback connection; closed when it goes.
class Connection {
public:
    // A step that fails leaves m_open false and skips the rest, so isOpen() must be asked before
    // any traffic. The descriptor is closed by the destructor even then.
    explicit Connection(std::uint16_t port)
        : m_descriptor(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        // TCP_NODELAY sends each small frame at once; otherwise the kernel could hold it back for
        // an acknowledgement and the latencies would measure that wait.
        m_open = m_descriptor >= 0
            && ::connect(m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
            && ::setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
    }
    ~Connection()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    // A copy would close the same descriptor a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    [[nodiscard]] bool isOpen() const { return m_open; }

    // Loops because the kernel may take only part of the bytes. MSG_NOSIGNAL turns a connection
    // closed by the server into a false result instead of a SIGPIPE that ends the process.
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

    // Blocks until exactly size bytes are in; an end of stream before that is a failure. A size of
    // 0 succeeds without reading, which lets receiveText return an empty text.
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
    bool upgrade(const std::string& path = "/ws", const std::string& protocol = {})
    {
        const std::string offer = protocol.empty() ? "" : "Sec-WebSocket-Protocol: " + protocol + "\r\n";
        if (!send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                + offer + "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"))
            return false;
        std::string head;
        char byte = 0;
        while (!head.ends_with("\r\n\r\n") && head.size() < 4096 && receive(&byte, 1))
            head += byte;
        // The loop also ends at 4096 bytes or on a lost connection, so the empty line is checked
        // again along with the status.
        return head.starts_with("HTTP/1.1 101 ") && head.ends_with("\r\n\r\n");
    }

    // One unmasked text frame of any length form: its payload; nothing when the connection ended
    // or the frame is no text of at most 16 MiB.
    std::optional<std::string> receiveText() const
    {
        // 0x81 is a final frame with the text opcode, so fragments, pings and close frames are
        // refused, as is a set mask bit.
        unsigned char head[2] = {};
        if (!receive(reinterpret_cast<char*>(head), 2) || head[0] != 0x81 || (head[1] & 0x80) != 0)
            return std::nullopt;
        std::uint64_t size = head[1] & 0x7F;
        const int extra = size == 126 ? 2 : size == 127 ? 8 : 0;
        if (extra > 0) {
            unsigned char length[8] = {};
            if (!receive(reinterpret_cast<char*>(length), static_cast<std::size_t>(extra)))
                return std::nullopt;
            // The longer forms carry the length high byte first: after 126, the bytes 0x01 0x2C
            // give 1, then 1 * 256 + 44 = 300.
            size = 0;
            for (int i = 0; i < extra; ++i)
                size = (size << 8) | length[i];
        }
        // Checked before the allocation, as the 8-byte form can announce far more than memory
        // holds.
        if (size > (16U << 20))
            return std::nullopt;
        std::string payload(static_cast<std::size_t>(size), '\0');
        if (!receive(payload.data(), payload.size()))
            return std::nullopt;
        return payload;
    }

private:
    int m_descriptor;
    bool m_open = false;
};

// A masked text frame of the payload, as a client must send it.
std::string maskedTextFrame(const std::string& payload)
{
    // The payload must be at most 65535 bytes, the most that the two length bytes hold. The mask
    // repeats every four bytes: a text of 'x' (0x78) starts with 0x6A, 0x4C.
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
    // The reply is compared byte by byte, so the length takes its shortest form: 64 gives 0x81
    // 0x40, and 200 gives 0x81 0x7E 0x00 0xC8.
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
    Exchange echo;
    echo.request.assign(bytes, 'x');
    echo.reply = echo.request;
    return run(port, clients, echo, duration);
}

std::optional<std::string> replyTo(std::uint16_t port, const Exchange& exchange)
{
    Connection connection(port);
    if (!connection.isOpen() || !connection.upgrade(exchange.path, exchange.protocol))
        return std::nullopt;
    // The opening's answer has to be read here, or it would be returned as the reply to the
    // request.
    if (exchange.opening && (!connection.send(maskedTextFrame(exchange.opening(0))) || !connection.receiveText()))
        return std::nullopt;
    if (!connection.send(maskedTextFrame(exchange.request)))
        return std::nullopt;
    return connection.receiveText();
}

std::optional<Figures> run(std::uint16_t port, int clients, const Exchange& exchange, std::chrono::seconds duration)
{
    // The frames here use the 7-bit and 16-bit length forms only.
    std::vector<std::string> openings(static_cast<std::size_t>(clients));
    // The openings are made on the calling thread, so the callback is never run by several clients
    // at once.
    for (int i = 0; i < clients && exchange.opening; ++i) {
        const std::string text = exchange.opening(i);
        if (text.size() > 65535)
            return std::nullopt;
        openings[static_cast<std::size_t>(i)] = maskedTextFrame(text);
    }
    if (exchange.request.size() > 65535 || exchange.reply.size() > 65535)
        return std::nullopt;
    const std::string frame = maskedTextFrame(exchange.request);
    const std::string expected = serverTextFrameHead(exchange.reply.size()) + exchange.reply;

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
                const bool ready = connection.isOpen() && connection.upgrade(exchange.path, exchange.protocol)
                    && (!exchange.opening
                        || (connection.send(openings[static_cast<std::size_t>(i)]) && connection.receiveText()));
                if (!ready)
                    failed = true;
                // A client that failed must arrive too, or the others would wait forever. It sets
                // the flag first, so the released clients see it before their first request.
                connected.arrive_and_wait();
                if (!ready)
                    return;
                const auto deadline = Clock::now() + duration;
                std::string echo(expected.size(), '\0');
                auto& samples = latencies[static_cast<std::size_t>(i)];
                while (!failed) {
                    const auto sent = Clock::now();
                    // A round trip begun before the deadline is finished and counted, so a run
                    // lasts slightly longer than the duration.
                    if (sent >= deadline)
                        break;
                    if (!connection.send(frame) || !connection.receive(echo.data(), echo.size()) || echo != expected) {
                        failed = true;
                        break;
                    }
                    // Kept as 32-bit nanoseconds, which reach about 4.29 s for one round trip.
                    samples.push_back(static_cast<std::uint32_t>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - sent).count()));
                }
            });
        // Timing starts once every client is through its upgrade and opening, which keeps the
        // setup out of the rate.
        connected.wait();
        start = Clock::now();
    }
    // The jthreads were joined at the end of the block above, so the latencies can be read without
    // a lock.
    end = Clock::now();
    if (failed)
        return std::nullopt;

    std::vector<std::uint32_t> all;
    for (const auto& samples : latencies)
        all.insert(all.end(), samples.begin(), samples.end());
    // Without a sample, the percentile's size() - 1 would wrap around.
    if (all.empty())
        return std::nullopt;
    // Picks the sample at the truncated rank: of 1000 samples, index 499 for p50 and 989 for p99.
    // nth_element reorders the samples, which does no harm as each call partitions them anew.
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
