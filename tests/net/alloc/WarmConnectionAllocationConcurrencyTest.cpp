// A connection kept alive is served without an allocation per request once it is warm: the
// request and response objects, their fields, the wait for the next head and the observer's watch
// are all used again. This program counts every operator new of the process (CountingAllocator).

#include "CountingAllocator.h"

#include "../support/IsolatedServers.h"
#include "../support/Loopback.h"
#include "../support/TestRequestHandler.h"

#include "files/streams/FStream.h"
#include "net/http/IHeader.h"
#include "net/http/IRequest.h"
#include "net/http/IRequestHandler.h"
#include "net/http/IResponse.h"
#include "net/http/MultiThreadedServer.h"
#include "objects/IMessage2.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

using HTTP::MultiThreadedServer;

namespace {

// GET /hello answers "hello"; POST /echo sends its body back (at most 256 bytes). Neither
// allocates: the handler's own work is not what is counted.
class AnsweringHandler : public NetTestSupport::TestRequestHandler {
    DECLARE_FOBJECT_CLASS(AnsweringHandler, TestRequestHandler, "AnsweringHandler")

    std::int32_t handleRequest(HTTP::IRequest& request, HTTP::IResponse& response, bool&, MultiThreadedServer*) override
    {
        // The stack buffer serves both answers, and its size sets the limit for an echoed body.
        char body[256];
        std::uint64_t length = 0;
        if (std::strcmp(request.getPath(), "/hello") == 0) {
            std::memcpy(body, "hello", 5);
            length = 5;
        } else if (std::strcmp(request.getMethod(), "POST") == 0 && std::strcmp(request.getPath(), "/echo") == 0) {
            // The order matters: the length must be known and found to fit before readRaw writes
            // that many bytes into the buffer. A body that ends early is an error as well.
            if (request.getHeader().getContentLength(length) != 0 || length > sizeof body
                || request.getStream()->readRaw(body, static_cast<std::int32_t>(length))
                    != static_cast<std::int64_t>(length))
                return 4;
        } else {
            return kNotMine;
        }
        response.setVersion("HTTP/1.1");
        response.setStatus(200);
        response.setReason("OK");
        // The length goes into the head before send(), as the client relies on it to find where
        // the answer ends.
        response.getHeader().setContentLength(length);
        static_cast<void>(response.getHeader().setField("Content-Type", "text/plain; charset=utf-8"));
        if (response.send() != 0)
            return 4;
        const auto size = static_cast<std::int32_t>(length);
        // A short write counts as a failure, because the client would otherwise wait for the
        // missing bytes.
        return response.getStream()->writeRaw(body, size) == size ? kHandled : 4;
    }
};

// Receives the server's messages for the test. heard tells that some message came and up whether
// the latest one was the server-up message, so a failed start ends the wait too instead of running
// into its limit.
class UpOwner : public CmObject {
    DECLARE_CMOBJECT_CLASS(UpOwner, CmObject, "UpOwner")

    bool handleMessage(IMessage2& message) override
    {
        up = std::strcmp(message.getMessageID(), MultiThreadedServer::kMsgServerUp) == 0;
        heard = true;
        return true;
    }
    bool heard = false;
    bool up = false;
};
const MetaClass UpOwner::kMetaClass("UpOwner", nullptr, nullptr, &CmObject::kMetaClass);

// A blocking loopback connection whose exchanges allocate nothing: fixed buffers only.
class PlainClient {
public:
    explicit PlainClient(std::uint16_t port)
        : m_descriptor(::socket(AF_INET, SOCK_STREAM, 0))
    {
        // The receive limit of five seconds turns a missing answer into a failed recv, so the test
        // fails instead of hanging.
        const timeval bound { 5, 0 };
        ::setsockopt(m_descriptor, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A constructor cannot return the outcome, so it is kept for isConnected(), which the test
        // checks before the first exchange.
        m_connected = ::connect(m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~PlainClient() { ::close(m_descriptor); }
    // Copying is ruled out because two objects would close the same descriptor.
    PlainClient(const PlainClient&) = delete;
    PlainClient& operator=(const PlainClient&) = delete;

    [[nodiscard]] bool isConnected() const { return m_connected; }

    // Sends the bytes, then reads the answers: true when each is a 200 whose body is the one
    // expected, in order, and nothing else came.
    bool exchange(std::string_view request, const std::string_view* bodies, std::size_t count)
    {
        if (::send(m_descriptor, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return false;
        // Counts the unread bytes at the front of the buffer. One recv may bring part of an answer
        // or several answers at once.
        std::size_t held = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t whole = 0;
            for (;;) {
                whole = wholeAnswer(held);
                if (whole > 0)
                    break;
                // A full buffer without a whole answer can never become one, so an answer of more
                // than 8192 bytes fails.
                if (held == sizeof m_buffer)
                    return false;
                const ssize_t received = ::recv(m_descriptor, m_buffer + held, sizeof m_buffer - held, 0);
                // Zero means the server closed the connection, a negative value an error or the
                // time limit; a warm connection must show neither.
                if (received <= 0)
                    return false;
                held += static_cast<std::size_t>(received);
            }
            const std::string_view answer(m_buffer, whole);
            if (!answer.starts_with("HTTP/1.1 200 OK\r\n") || !answer.ends_with(bodies[i]))
                return false;
            // Moves what follows the finished answer to the front; memmove is needed as the ranges
            // may overlap. With 304 bytes held and a first answer of 150, the remaining 154 move
            // down and the next round may need no recv.
            std::memmove(m_buffer, m_buffer + whole, held - whole);
            held -= whole;
        }
        // Bytes left over mean that the server sent more than was asked for.
        return held == 0;
    }

private:
    // The length of the first answer when it is held whole, else 0.
    std::size_t wholeAnswer(std::size_t held) const
    {
        const std::string_view bytes(m_buffer, held);
        const std::size_t headEnd = bytes.find("\r\n\r\n");
        if (headEnd == std::string_view::npos)
            return 0;
        // The search is case-sensitive, so it relies on the server writing this field name in
        // capitals.
        constexpr std::string_view kLength = "CONTENT-LENGTH: ";
        const std::size_t field = bytes.substr(0, headEnd).find(kLength);
        // A head without a length looks like an unfinished answer, so exchange() reads on until it
        // fails.
        if (field == std::string_view::npos)
            return 0;
        std::size_t length = 0;
        for (std::size_t at = field + kLength.size(); at < headEnd && bytes[at] >= '0' && bytes[at] <= '9'; ++at)
            length = length * 10 + static_cast<std::size_t>(bytes[at] - '0');
        // The 4 is the blank line that ends the head. With the head ending at 120 and a length of
        // 5, the answer is whole at 129 bytes.
        const std::size_t whole = headEnd + 4 + length;
        return held >= whole ? whole : 0;
    }

    int m_descriptor;
    bool m_connected = false;
    char m_buffer[8192];
};

// One request text to repeat and what it must bring back. It may hold several pipelined requests,
// and answers says how many entries of bodies are used, at most two. The views point at string
// literals, so nothing is copied while counting.
struct WarmCase {
    const char* what;
    std::string_view request;
    std::string_view bodies[2];
    std::size_t answers;
};

// Fields longer than a short string's inline room, as browsers send them.
#define BROWSER_FIELDS                                                                                                 \
    "Host: 127.0.0.1\r\n"                                                                                              \
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AllocationCount/1.0\r\n"                                              \
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"                                      \
    "Accept-Language: en-GB,en;q=0.7\r\n"                                                                              \
    "Sec-Fetch-Destination: document\r\n"

// The Content-Length values are written by hand and must match the bodies: 40 and 9 characters. A
// wrong one would make the server wait for more or take body bytes for the next request.
const WarmCase kWarmCases[] = {
    { "a GET with browser fields", "GET /hello HTTP/1.1\r\n" BROWSER_FIELDS "\r\n", { "hello" }, 1 },
    { "a POST whose body is read",
        "POST /echo HTTP/1.1\r\n" BROWSER_FIELDS "Content-Length: 40\r\n\r\nA body longer than a short string's room",
        { "A body longer than a short string's room" }, 1 },
    { "two pipelined requests",
        "GET /hello HTTP/1.1\r\n" BROWSER_FIELDS "\r\n"
        "POST /echo HTTP/1.1\r\nContent-Length: 9\r\n\r\npipelined",
        { "hello", "pipelined" }, 2 },
};

TEST(WarmConnectionAllocationConcurrency, RequestsOnAWarmKeepAliveConnectionAllocateNothing)
{
    NetTestSupport::IsolatedServers isolated;
    auto owner = makeObject<UpOwner>();
    // The probe finds a free port and is closed again, so that the server can listen there.
    auto [probe, port] = NetTestSupport::listenOnFreePort();
    ASSERT_TRUE(probe);
    probe->close();
    auto server
        = makeObject<MultiThreadedServer>("AllocationTest", "qadrot", port, std::uint16_t(port + 1), 4, owner.get());
    auto handler = makeObject<AnsweringHandler>();
    server->addRequestHandler(handler.get());
    ASSERT_EQ(server->start(16), 0);
    // Waits for any message from the server, then checks that it was the right one.
    ASSERT_TRUE(NetTestSupport::pumpMessagesUntil([&] { return owner->heard; }));
    ASSERT_TRUE(owner->up);

    constexpr int kWarmRounds = 64;
    constexpr int kCountedRounds = 256;
    for (const WarmCase& c : kWarmCases) {
        // A new connection per case, so each case warms up its own before counting.
        PlainClient client(port);
        ASSERT_TRUE(client.isConnected()) << c.what;
        for (int i = 0; i < kWarmRounds; ++i)
            ASSERT_TRUE(client.exchange(c.request, c.bodies, c.answers)) << c.what;
        // The count covers the whole process, so the client must not add to it: exchange() uses
        // fixed buffers, and the text streamed after an assertion is built only when it fails.
        const std::uint64_t before = NetTestSupport::countAllocations();
        for (int i = 0; i < kCountedRounds; ++i)
            ASSERT_TRUE(client.exchange(c.request, c.bodies, c.answers)) << c.what;
        const std::uint64_t made = NetTestSupport::countAllocations() - before;
        // A round of the pipelined case holds two requests, giving 512 instead of 256. The limit
        // of one eighth is then 64 instead of 32.
        const std::uint64_t requests = kCountedRounds * c.answers;
        std::printf("%s: %llu allocations in %llu requests\n", c.what, static_cast<unsigned long long>(made),
            static_cast<unsigned long long>(requests));
        // What remains is shared and occasional (the pool's queue takes a block now and then, the
        // Date text is made once a second per thread): far below one per request.
        EXPECT_LT(made, requests / 8) << c.what;
    }
    // The server stops before the handler is taken away, so no request is still looking for it.
    static_cast<void>(server->stop());
    server->removeRequestHandler(handler.get());
}

} // namespace
