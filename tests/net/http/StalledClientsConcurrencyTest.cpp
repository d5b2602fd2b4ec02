#include "net/http/MultiThreadedServer.h"

#include "../support/IsolatedServers.h"
#include "../support/Loopback.h"
#include "../support/RawClient.h"
#include "../support/TestRequestHandler.h"
#include "../websocket/support/RecordingListener.h"

#include "net/http/IRequest.h"
#include "net/http/IRequestHandler.h"
#include "net/http/IResponse.h"
#include "net/websocket/HYBI_17.h"
#include "net/websocket/RequestHandlerImpl.h"
#include "objects/IMessage2.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using HTTP::MultiThreadedServer;
using NetTestSupport::pumpMessagesUntil;
using NetTestSupport::RawClient;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kBigBytes = 20 * 1024 * 1024;

// The thread checker slows every step several times over: the deadlines grow with it, so that the
// checks still tell a bounded wait from an unbounded one.
#if defined(__SANITIZE_THREAD__)
constexpr int kSlowdown = 4;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr int kSlowdown = 4;
#else
constexpr int kSlowdown = 1;
#endif
#else
constexpr int kSlowdown = 1;
#endif

// GET /hello: "hello"; POST /echo: the body back; GET /big: 20 MB.
class StallHandler : public NetTestSupport::TestRequestHandler {
    DECLARE_FOBJECT_CLASS(StallHandler, TestRequestHandler, "StallHandler")

    std::int32_t handleRequest(HTTP::IRequest& request, HTTP::IResponse& response, bool&, MultiThreadedServer*) override
    {
        const std::string path = request.getPath();
        std::string body;
        const std::string* reply = &body;
        if (path == "/hello") {
            body = "hello";
        } else if (path == "/echo") {
            std::uint64_t length = 0;
            if (request.getHeader().getContentLength(length) != 0)
                length = 0;
            body.resize(length);
            if (length > 0
                && request.getStream()->readRaw(body.data(), static_cast<std::int32_t>(length)) != std::int64_t(length))
                return 4;
        } else if (path == "/big") {
            reply = &m_big;
        } else {
            return kNotMine;
        }
        response.setVersion("HTTP/1.1");
        response.setStatus(200);
        response.setReason("OK");
        response.getHeader().setContentLength(reply->size());
        if (response.send() != 0)
            return 4;
        const auto size = static_cast<std::int32_t>(reply->size());
        return response.getStream()->writeRaw(reply->data(), size) == size ? 0 : 4;
    }

    const std::string m_big = std::string(kBigBytes, 'b');
};

class Owner : public CmObject {
    DECLARE_CMOBJECT_CLASS(Owner, CmObject, "StalledClientsOwner")

public:
    bool handleMessage(IMessage2& message) override
    {
        up = up || message.isMessageID(MultiThreadedServer::kMsgServerUp);
        failed = failed || message.isMessageID(MultiThreadedServer::kMsgServerFailed);
        return true;
    }
    bool up = false;
    bool failed = false;
};
const MetaClass Owner::kMetaClass("StalledClientsOwner", nullptr, nullptr, &CmObject::kMetaClass);

std::int32_t processThreads()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("Threads:"))
            return std::stoi(line.substr(8));
    return -1;
}

std::string responseOf(RawClient& client, std::chrono::milliseconds limit)
{
    std::string head = client.receiveHead(limit);
    std::smatch match;
    static const std::regex length("CONTENT-LENGTH: ([0-9]+)\r\n");
    if (std::regex_search(head, match, length))
        head += client.receive(std::stoul(match[1].str()), limit);
    return head;
}

const std::string kUpgrade = "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
const std::string kMaskedHello("\x81\x85\x37\xfa\x21\x3d\x7f\x9f\x4d\x51\x58", 11);

class StalledClientsConcurrency : public testing::Test {
protected:
    void SetUp() override
    {
        m_webSockets->addProtocolHandler(makeObject<HTTP::WebSocket::HYBI_17>().get());
        m_webSockets->addListener(m_echo.get());
    }
    void TearDown() override
    {
        m_webSockets->closeAllClients();
        if (m_server)
            static_cast<void>(m_server->stop());
        m_server = nullptr;
        if (FMessenger* messenger = globalMessenger())
            messenger->cancel(m_owner.get());
    }

    // Large bodies and replies are waited for on a worker (each wait bounded by its deadline): the
    // pool has a worker for each of the 16 connections below that may hold one and for the fresh
    // ones. The tests that need the system's own count of eight ask for it.
    static constexpr std::int32_t kWorkers = 20;

    std::uint16_t startServer(
        std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout, std::int32_t workers = kWorkers)
    {
        auto [probe, port] = NetTestSupport::listenOnFreePort();
        if (!probe)
            return 0;
        probe->close();
        m_server = makeObject<MultiThreadedServer>(
            "StallServer", "qadrot", port, std::uint16_t(port + 1), workers, m_owner.get());
        m_server->setReadTimeoutMs(static_cast<std::int32_t>(readTimeout.count()));
        m_server->setWriteTimeoutMs(static_cast<std::int32_t>(writeTimeout.count()));
        m_server->addRequestHandler(m_handler.get());
        m_server->addRequestHandler(m_webSockets.get());
        if (m_server->start(256) != 0 || !pumpMessagesUntil([&] { return m_owner->up || m_owner->failed; }))
            return 0;
        return m_owner->up ? port : 0;
    }

    NetTestSupport::IsolatedServers m_isolated;
    IPtr<Owner> m_owner = makeObject<Owner>();
    IPtr<StallHandler> m_handler = makeObject<StallHandler>();
    IPtr<HTTP::WebSocket::RequestHandlerImpl> m_webSockets = makeObject<HTTP::WebSocket::RequestHandlerImpl>();
    IPtr<WebSocketTestSupport::RecordingListener> m_echo
        = makeObject<WebSocketTestSupport::RecordingListener>(WebSocketTestSupport::RecordingListener::kAccept, true);
    IPtr<MultiThreadedServer> m_server;
};

TEST_F(StalledClientsConcurrency, HalfBodiesPartialHeadsAndNonReadersNeitherStallOthersNorStay)
{
    constexpr auto kReadTimeout = 800ms * kSlowdown;
    constexpr auto kWriteTimeout = 800ms * kSlowdown;
    constexpr auto kMargin = kSlowdown > 1 ? 6000ms : 1000ms;
    const std::uint16_t port = startServer(kReadTimeout, kWriteTimeout);
    ASSERT_NE(port, 0);
    {
        // The idle figure includes the one thread an idle pool keeps.
        RawClient warm(port);
        ASSERT_TRUE(warm.send("GET /hello HTTP/1.1\r\nConnection: close\r\n\r\n"));
        EXPECT_TRUE(warm.closedWithin(2s));
    }
    std::this_thread::sleep_for(1500ms); // the input observer's thread ends a second after its last connection
    const std::int32_t idleThreads = processThreads();

    std::vector<std::unique_ptr<RawClient>> halfBodies;
    std::vector<std::unique_ptr<RawClient>> partialHeads;
    std::vector<std::unique_ptr<RawClient>> nonReaders;
    for (int i = 0; i < 8; ++i) {
        halfBodies.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(
            halfBodies.back()->send("POST /echo HTTP/1.1\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'h')));
    }
    for (int i = 0; i < 40; ++i) {
        partialHeads.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(partialHeads.back()->send("GET /hello HTTP/1.1\r\nHo"));
    }
    for (int i = 0; i < 8; ++i) {
        nonReaders.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(nonReaders.back()->send("GET /big HTTP/1.1\r\n\r\n"));
    }
    const auto stalledAt = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(100ms); // the stalled ones hold what they can first

    RawClient normal(port);
    ASSERT_TRUE(normal.send("GET /hello HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(responseOf(normal, kReadTimeout + kMargin).ends_with("\r\n\r\nhello"));
    const auto getAnswered = std::chrono::steady_clock::now() - stalledAt;
    EXPECT_LT(getAnswered, kReadTimeout + kMargin);

    RawClient webSocket(port);
    ASSERT_TRUE(webSocket.send(kUpgrade));
    EXPECT_TRUE(webSocket.receiveHead(kReadTimeout + kMargin).starts_with("HTTP/1.1 101 "));
    ASSERT_TRUE(webSocket.send(kMaskedHello));
    EXPECT_EQ(webSocket.receive(7, kReadTimeout + kMargin), std::string("\x81\x05Hello", 7));
    const auto echoAnswered = std::chrono::steady_clock::now() - stalledAt;
    EXPECT_LT(echoAnswered, kReadTimeout + kMargin);

    // Each stalled connection is closed within its deadline and a second.
    const auto leftUntil = [](std::chrono::steady_clock::time_point end) {
        return std::max(
            0ms, std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
    };
    for (auto& client : halfBodies) {
        std::string answer;
        EXPECT_TRUE(client->closedWithin(leftUntil(stalledAt + kReadTimeout + kMargin) + 100ms, &answer));
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 408 Request Timeout\r\n")) << answer;
    }
    for (auto& client : partialHeads) {
        std::string answer;
        EXPECT_TRUE(client->closedWithin(kMargin, &answer));
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 408 Request Timeout\r\n")) << answer;
    }
    std::this_thread::sleep_for(leftUntil(stalledAt + kWriteTimeout + kMargin));
    for (auto& client : nonReaders) {
        std::string received;
        // What the system buffered is read first: the bound only tells a closed connection from
        // a reply still going out.
        EXPECT_TRUE(client->closedWithin(20s, &received));
        EXPECT_LT(received.size(), kBigBytes) << "the whole reply went out: the write never stalled";
    }
    EXPECT_LE(m_server->countWorkerThreads(), kWorkers);

    // Nothing stays behind: the pool's threads end once idle, and the process is back to its count.
    halfBodies.clear();
    partialHeads.clear();
    nonReaders.clear();
    normal.drop();
    webSocket.drop();
    const std::int32_t loadedThreads = processThreads();
    const auto settling = std::chrono::steady_clock::now();
    EXPECT_TRUE(pumpMessagesUntil([&] { return processThreads() <= idleThreads; }, 15s))
        << processThreads() << " threads, " << idleThreads << " before";
    std::printf("after the stall: GET answered at %lld ms, echo at %lld ms; threads %d idle, %d loaded, "
                "back to %d in %lld ms\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(getAnswered).count()),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(echoAnswered).count()),
        idleThreads, loadedThreads, processThreads(),
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - settling)
                .count()));
}

// With deadlines far longer than any answer takes, a fresh request that is answered within a small
// part of them found a free worker; one that waited behind a stalled client took a whole deadline.
TEST_F(StalledClientsConcurrency, FreshRequestsAreAnsweredAtOnceWhileStalledClientsHoldWorkers)
{
    constexpr auto kDeadline = 30s;
    constexpr auto kAtOnce = 3s * kSlowdown; // a tenth of the deadline (TSan: four tenths)
    const std::uint16_t port = startServer(kDeadline, kDeadline);
    ASSERT_NE(port, 0);

    // Bodies too large to wait for without a worker, and replies too large for the socket buffers:
    // each of these holds a worker until its deadline or its client's end.
    std::vector<std::unique_ptr<RawClient>> stalled;
    for (int i = 0; i < 8; ++i) {
        stalled.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(
            stalled.back()->send("POST /echo HTTP/1.1\r\nContent-Length: 1000000\r\n\r\n" + std::string(500, 'h')));
    }
    for (int i = 0; i < 8; ++i) {
        stalled.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(stalled.back()->send("GET /big HTTP/1.1\r\n\r\n"));
    }
    for (int i = 0; i < 40; ++i) {
        stalled.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(stalled.back()->send("GET /hello HTTP/1.1\r\nHo"));
    }
    std::this_thread::sleep_for(200ms); // the stalled ones hold what they can first

    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        RawClient normal(port);
        ASSERT_TRUE(normal.send("GET /hello HTTP/1.1\r\n\r\n"));
        EXPECT_TRUE(responseOf(normal, kAtOnce).ends_with("\r\n\r\nhello")) << "round " << round;
        RawClient webSocket(port);
        ASSERT_TRUE(webSocket.send(kUpgrade));
        EXPECT_TRUE(webSocket.receiveHead(kAtOnce).starts_with("HTTP/1.1 101 ")) << "round " << round;
        ASSERT_TRUE(webSocket.send(kMaskedHello));
        EXPECT_EQ(webSocket.receive(7, kAtOnce), std::string("\x81\x05Hello", 7)) << "round " << round;
        EXPECT_LT(std::chrono::steady_clock::now() - start, kAtOnce) << "round " << round;
    }
    // Each stalled body and reply still holds its worker: the fresh requests had workers of their own.
    EXPECT_GE(m_server->countWorkerThreads(), 16);
    EXPECT_LE(m_server->countWorkerThreads(), kWorkers);
    // Their clients' ends free the workers at once (a closed peer ends a read or a write).
    stalled.clear();
}

// The system's eight workers: twice as many clients whose small bodies stop halfway hold none of
// them, so fresh requests, bodies included, are answered at once.
TEST_F(StalledClientsConcurrency, HalfBodiesHoldNoWorkerOfTheSystemsEight)
{
    constexpr auto kDeadline = 30s;
    constexpr auto kAtOnce = 3s * kSlowdown;
    const std::uint16_t port = startServer(kDeadline, kDeadline, 8);
    ASSERT_NE(port, 0);
    std::vector<std::unique_ptr<RawClient>> halfBodies;
    for (int i = 0; i < 16; ++i) {
        halfBodies.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(
            halfBodies.back()->send("POST /echo HTTP/1.1\r\nContent-Length: 8000\r\n\r\n" + std::string(4000, 'h')));
    }
    std::this_thread::sleep_for(200ms);
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        RawClient normal(port);
        ASSERT_TRUE(normal.send("GET /hello HTTP/1.1\r\n\r\n"));
        EXPECT_TRUE(responseOf(normal, kAtOnce).ends_with("\r\n\r\nhello")) << "round " << round;
        RawClient poster(port);
        ASSERT_TRUE(poster.send("POST /echo HTTP/1.1\r\nContent-Length: 5\r\n\r\nposts"));
        EXPECT_TRUE(responseOf(poster, kAtOnce).ends_with("\r\n\r\nposts")) << "round " << round;
        EXPECT_LT(std::chrono::steady_clock::now() - start, kAtOnce) << "round " << round;
    }
    // The half-bodies are still waited for, and answered once they are complete.
    for (auto& client : halfBodies)
        ASSERT_TRUE(client->send(std::string(4000, 'h')));
    for (auto& client : halfBodies)
        EXPECT_TRUE(responseOf(*client, kAtOnce).ends_with("\r\n\r\n" + std::string(8000, 'h')));
}

// Bodies gathered before a worker takes the request: what the client sees of each way a body may
// arrive, and of one that stops.
TEST_F(StalledClientsConcurrency, BodiesGatheredBeforeTheWorkerArriveWholeOrEndIn408)
{
    constexpr auto kReadTimeout = 600ms * kSlowdown;
    const std::uint16_t port = startServer(kReadTimeout, 2s, 8);
    ASSERT_NE(port, 0);
    struct Case {
        const char* name;
        std::vector<std::string> parts; // sent with a pause of a third of the read time-out between
        std::string expected; // the replies' bodies, one after the other; empty: a 408 and a close
    };
    const std::string large(20000, 'l'); // above what is gathered: the worker reads it
    const Case cases[] = {
        { "in one piece", { "POST /echo HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc" }, "abc" },
        { "head and body apart", { "POST /echo HTTP/1.1\r\nContent-Length: 3\r\n\r\n", "abc" }, "abc" },
        { "body in pieces", { "POST /echo HTTP/1.1\r\nContent-Length: 6\r\n\r\nab", "cd", "ef" }, "abcdef" },
        { "pipelined behind a body",
            { "POST /echo HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /hello HTTP/1.1\r\n\r\n" }, "abchello" },
        { "large body in pieces",
            { "POST /echo HTTP/1.1\r\nContent-Length: 20000\r\n\r\n" + large.substr(0, 9000), large.substr(9000) },
            large },
        // The client waits for an answer before it sends the body: the handler answers without it.
        { "body held back for an interim answer",
            { "POST /hello HTTP/1.1\r\nContent-Length: 3\r\nExpect: 100-continue\r\n\r\n" }, "hello" },
        { "body that stops", { "POST /echo HTTP/1.1\r\nContent-Length: 6\r\n\r\nabc" }, "" },
    };
    for (const Case& c : cases) {
        RawClient client(port);
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(kReadTimeout / 3);
            ASSERT_TRUE(client.send(c.parts[i])) << c.name;
        }
        if (c.expected.empty()) {
            std::string answer;
            EXPECT_TRUE(client.closedWithin(kReadTimeout + 1s * kSlowdown, &answer)) << c.name;
            EXPECT_TRUE(answer.starts_with("HTTP/1.1 408 Request Timeout\r\n")) << c.name << answer;
            continue;
        }
        std::string bodies;
        while (bodies.size() < c.expected.size()) {
            const std::string response = responseOf(client, 2s * kSlowdown);
            const std::size_t end = response.find("\r\n\r\n");
            if (end == std::string::npos)
                break;
            bodies += response.substr(end + 4);
        }
        EXPECT_EQ(bodies, c.expected) << c.name;
    }
}

TEST_F(StalledClientsConcurrency, ConnectionTokenListsAreHonouredAndTheClosingReplySaysSo)
{
    const std::uint16_t port = startServer(2s, 2s);
    ASSERT_NE(port, 0);
    struct Case {
        const char* request;
        bool closes;
    };
    const Case cases[] = {
        { "GET /hello HTTP/1.1\r\nConnection: keep-alive, close\r\n\r\n", true },
        { "GET /hello HTTP/1.1\r\nConnection: Close , TE\r\n\r\n", true },
        { "GET /hello HTTP/1.0\r\n\r\n", true },
        { "GET /hello HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", false },
        { "GET /hello HTTP/1.1\r\nConnection: closed\r\n\r\n", false },
    };
    for (const Case& c : cases) {
        RawClient client(port);
        ASSERT_TRUE(client.send(c.request));
        const std::string response = responseOf(client, 2s);
        EXPECT_TRUE(response.ends_with("hello")) << c.request;
        EXPECT_EQ(response.find("CONNECTION: close\r\n") != std::string::npos, c.closes) << c.request << response;
        EXPECT_EQ(client.closedWithin(c.closes ? 2s : 200ms), c.closes) << c.request;
    }
}

} // namespace
