/*
 * Starts real servers on loopback ports and drives them with raw sockets, so that the exact bytes,
 * the fate of each connection and the timing can be observed. Requests go to small handlers
 * defined here, while an owner object and listeners record what the server reports about its start
 * and stop. Most tests go through startServer, which returns after the owner's first message has
 * been pumped; the others build a server themselves because they need another handler, port range
 * or listener. Tests that change a time-out do so on the running server, before they open their
 * connections.
 */
#include "net/http/MultiThreadedServer.h"

#include "../support/IsolatedServers.h"
#include "../support/Loopback.h"
#include "../support/RawClient.h"
#include "../support/TestRequestHandler.h"

#include "net/discovery/InProcessDnsSd.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "net/http/IMultiThreadedServerListener.h"
#include "net/http/IRequest.h"
#include "net/http/IRequestHandler.h"
#include "net/http/IResponse.h"
#include "net/streams/NStream.h"
#include "objects/IMessage2.h"
#include "services/MainThreadPass.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using HTTP::MultiThreadedServer;
using NetTestSupport::pumpMessagesUntil;
using NetTestSupport::RawClient;
using namespace std::chrono_literals;

namespace {

// Appears again in the SERVER field of the expected replies.
constexpr const char* kServiceName = "TestServer";

// /hello answers "hello" (leaving any body unread); POST /echo sends the body back; /fail fails without answering;
// /missing prepares a 404 and leaves the request to others; anything else is not its request.
class TestHandler : public NetTestSupport::TestRequestHandler {
    DECLARE_FOBJECT_CLASS(TestHandler, TestRequestHandler, "TestHandler")

    std::int32_t handleRequest(HTTP::IRequest& request, HTTP::IResponse& response, bool&, MultiThreadedServer*) override
    {
        // Returns 0 for an answered request, 4 for a failure and kNotMine for a request left to
        // others. The server turns the last two into an error reply, as the test for unanswered
        // requests shows.
        const std::string method = request.getMethod();
        const std::string path = request.getPath();
        if (path == "/fail")
            return 4;
        // The status is prepared but nothing is sent; the server is expected to send this 404 in
        // place of its own 400.
        if (path == "/missing") {
            response.setStatus(404);
            response.setReason("Not Found");
            return kNotMine;
        }
        std::string body;
        // The method is not looked at, so a POST to /hello gets the same answer. The unread body
        // test makes use of that.
        if (path == "/hello") { // a body, if any, is left unread
            body = "hello";
        } else if (method == "POST" && path == "/echo") {
            std::uint64_t length = 0;
            // Without a usable Content-Length the echo is empty, and the read below is skipped.
            if (request.getHeader().getContentLength(length) != 0)
                length = 0;
            // The client chooses this size. The server is expected to refuse more than 16 MiB
            // before a handler is called, which also keeps the length within the 32-bit argument
            // of readRaw.
            body.resize(length);
            FStream& stream = *request.getStream();
            // Fewer bytes than announced count as a failure, so a body that was cut off is not
            // echoed.
            if (length > 0 && stream.readRaw(body.data(), static_cast<std::int32_t>(length)) != std::int64_t(length))
                return 4;
        } else {
            return kNotMine;
        }
        response.setVersion("HTTP/1.1");
        response.setStatus(200);
        response.setReason("OK");
        // The head has to be complete before send(); the body is written to the stream afterwards
        // and must have exactly this length, or the client would misread the next reply.
        response.getHeader().setContentLength(body.size());
        static_cast<void>(response.getHeader().setField("Content-Type", "text/plain"));
        if (response.send() != 0)
            return 4;
        FStream& stream = *response.getStream();
        return stream.writeRaw(body.data(), static_cast<std::int32_t>(body.size())) == std::int64_t(body.size()) ? 0
                                                                                                                 : 4;
    }
};

// The server's owner: keeps the IDs (and ports) of the messages it gets.
class RecordingOwner : public CmObject {
    DECLARE_CMOBJECT_CLASS(RecordingOwner, CmObject, "RecordingOwner")

    bool handleMessage(IMessage2& message) override
    {
        // Starts at 0 so that a message without a port has a defined value.
        std::int64_t port = 0;
        static_cast<void>(message.getInt("Port", port));
        // Kept in order of arrival: the tests take the front as the outcome of the start and the
        // size as proof that nothing else came.
        messages.emplace_back(message.getMessageID(), port);
        return true;
    }
    std::vector<std::pair<std::string, std::int64_t>> messages;
};
const MetaClass RecordingOwner::kMetaClass("RecordingOwner", nullptr, nullptr, &CmObject::kMetaClass);

class RecordingListener : public HTTP::IMultiThreadedServerListener {
public:
    void serverStarted(MultiThreadedServer& server) override
    {
        // Recorded before the callback runs, so a listener that removes itself there has still
        // heard "started".
        heard.push_back("started");
        if (onStarted)
            onStarted(server);
    }
    void serverStartFailed(MultiThreadedServer&) override { heard.push_back("failed"); }
    void serverStopped(MultiThreadedServer&) override { heard.push_back("stopped"); }
    std::vector<std::string> heard;
    // Empty unless a test sets it. It runs inside the notification and may change the server's
    // list of listeners.
    std::function<void(MultiThreadedServer&)> onStarted;
};

// One response from the client: its head and the Content-Length bytes after it.
std::string receiveResponse(RawClient& client, std::chrono::milliseconds limit = 5000ms)
{
    // The limit applies to the head and to the body separately, so a call can take up to twice as
    // long. If nothing arrives the result is an empty string, which the unread body test relies
    // on.
    std::string head = client.receiveHead(limit);
    std::smatch match;
    static const std::regex length("CONTENT-LENGTH: ([0-9]+)\r\n");
    // The match points into head, so the length is read from it before the append changes the
    // string. Bytes behind this response stay unread for the next call, which is what lets
    // pipelined replies be taken one by one.
    if (std::regex_search(head, match, length))
        head += client.receive(std::stoul(match[1].str()), limit);
    return head;
}

class MultiThreadedServerConcurrency : public ::testing::Test {
protected:
    // A new owner for each test, so its list begins empty and the first message belongs to the
    // server of that test.
    void SetUp() override { m_owner = makeObject<RecordingOwner>(); }
    void TearDown() override
    {
        // The server goes first, so that messages it sent until then are among those cancelled.
        m_server = nullptr;
        if (FMessenger* messenger = globalMessenger())
            messenger->cancel(m_owner.get());
    }

    // A started server on the first free port from a system-chosen one; its port, 0 on failure.
    std::uint16_t startServer(std::int32_t threads = 8)
    {
        // The probe is closed so that the server can bind the port itself. The range ends before
        // port + 1 and thus holds one port; if something else takes it meanwhile, the result is 0.
        auto [probe, port] = NetTestSupport::listenOnFreePort();
        if (!probe)
            return 0;
        probe->close();
        m_server = makeObject<MultiThreadedServer>(
            kServiceName, "qadrot", port, std::uint16_t(port + 1), threads, m_owner.get());
        m_server->addRequestHandler(m_handler.get());
        // A zero from start() is not yet success: the outcome is the first message, which arrives
        // when this thread pumps.
        if (m_server->start(64) != 0 || !pumpMessagesUntil([&] { return !m_owner->messages.empty(); }))
            return 0;
        return m_owner->messages.front().first == MultiThreadedServer::kMsgServerUp ? port : 0;
    }

    // Declared first and so destroyed last: the server, the handler and the owner are gone before
    // the isolation ends.
    NetTestSupport::IsolatedServers m_isolated;
    IPtr<RecordingOwner> m_owner;
    IPtr<TestHandler> m_handler = makeObject<TestHandler>();
    IPtr<MultiThreadedServer> m_server;
};

// Used with regex_match, so a missing, additional or reordered field fails as well. No CONNECTION
// field is expected while the connection stays open.
const std::regex kHelloResponse("HTTP/1\\.1 200 OK\r\n"
                                "CONTENT-LENGTH: 5\r\n"
                                "CONTENT-TYPE: text/plain\r\n"
                                "DATE: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{2} [A-Z][a-z]{2} [0-9]{4} "
                                "[0-9]{2}:[0-9]{2}:[0-9]{2} GMT\r\n"
                                "SERVER: TestServer\r\n\r\nhello");

TEST_F(MultiThreadedServerConcurrency, AnswersWithTheStatusLineAndFieldOrderAndKeepsTheConnection)
{
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    EXPECT_EQ(m_owner->messages.front().second, port);
    RawClient client(port);
    ASSERT_TRUE(client.isConnected());
    // All three requests use one connection, which shows that a reply leaves nothing behind and
    // does not close it.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(client.send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n"));
        const std::string response = receiveResponse(client);
        EXPECT_TRUE(std::regex_match(response, kHelloResponse)) << response;
    }
    EXPECT_FALSE(client.closedWithin(100ms));
    ASSERT_EQ(m_isolated.dnsSd().getPublished().size(), 1u);
    // The published port is in network byte order: 8080 (0x1F90) reads as 36895 (0x901F) on a
    // little-endian machine until ntohs turns it back.
    EXPECT_EQ(ntohs(m_isolated.dnsSd().getPublished()[0].portNetworkOrder), port);
}

// The same answer on a connection that closes after it says so.
const std::regex kClosingHelloResponse("HTTP/1\\.1 200 OK\r\n"
                                       "CONNECTION: close\r\n"
                                       "CONTENT-LENGTH: 5\r\n"
                                       "CONTENT-TYPE: text/plain\r\n"
                                       "DATE: [^\r]+\r\n"
                                       "SERVER: TestServer\r\n\r\nhello");

TEST_F(MultiThreadedServerConcurrency, ClosesAfterHttp10AndConnectionClose)
{
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    // HTTP/1.0 closes by default, and the Connection field counts whatever the case of its name or
    // value. Each request gets a new client, since the one before was closed.
    for (const char* request : { "GET /hello HTTP/1.0\r\n\r\n", "GET /hello HTTP/1.1\r\nConnection: close\r\n\r\n",
             "GET /hello HTTP/1.1\r\nconnection: Close\r\n\r\n" }) {
        RawClient client(port);
        ASSERT_TRUE(client.send(request));
        const std::string response = receiveResponse(client);
        EXPECT_TRUE(std::regex_match(response, kClosingHelloResponse)) << request << response;
        EXPECT_TRUE(client.closedWithin(2s)) << request;
    }
}

TEST_F(MultiThreadedServerConcurrency, AnswersPipelinedRequestsInOrder)
{
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    RawClient client(port);
    // Nothing separates a body from the next request: "one" is followed directly by "GET", and
    // only Content-Length: 3 tells where the second request begins.
    ASSERT_TRUE(client.send("POST /echo HTTP/1.1\r\nContent-Length: 3\r\n\r\none"
                            "GET /hello HTTP/1.1\r\n\r\n"
                            "POST /echo HTTP/1.1\r\nContent-Length: 5\r\n\r\nthree"));
    const std::string first = receiveResponse(client);
    EXPECT_TRUE(first.ends_with("\r\n\r\none")) << first;
    EXPECT_TRUE(std::regex_match(receiveResponse(client), kHelloResponse));
    const std::string third = receiveResponse(client);
    EXPECT_TRUE(third.ends_with("\r\n\r\nthree")) << third;
}

// Echoes a request's body and notes a connection served by two threads at once.
class OwnershipHandler : public NetTestSupport::TestRequestHandler {
    DECLARE_FOBJECT_CLASS(OwnershipHandler, TestRequestHandler, "OwnershipHandler")

    std::int32_t handleRequest(HTTP::IRequest& request, HTTP::IResponse& response, bool&, MultiThreadedServer*) override
    {
        // The stream's address serves as the identity of the connection, on the assumption that
        // requests on one connection come with the same stream.
        FStream* stream = request.getStream();
        {
            // insert() reports false when the stream is already in the set, which means that
            // another thread is still serving this connection. The lock is held just for the set,
            // so different connections are handled side by side.
            std::lock_guard lock(m_mutex);
            if (!m_serving.insert(stream).second)
                ++overlaps;
        }
        std::this_thread::yield(); // widens the window a second owner would need
        std::uint64_t length = 0;
        std::string body;
        if (request.getHeader().getContentLength(length) == 0)
            body.resize(length);
        // An empty body counts as read, without a call for zero bytes.
        const bool read = body.empty()
            || stream->readRaw(body.data(), static_cast<std::int32_t>(body.size())) == std::int64_t(body.size());
        response.setVersion("HTTP/1.1");
        response.setStatus(200);
        response.setReason("OK");
        response.getHeader().setContentLength(body.size());
        const bool answered = read && response.send() == 0
            && stream->writeRaw(body.data(), static_cast<std::int32_t>(body.size())) == std::int64_t(body.size());
        {
            // Taken out before returning, because afterwards the server may hand the connection to
            // another worker, which would then be counted as an overlap. This happens after a
            // failed read or write too.
            std::lock_guard lock(m_mutex);
            m_serving.erase(stream);
        }
        return answered ? 0 : 4;
    }

    // Atomic because the test reads it without the mutex.
    std::atomic<int> overlaps = 0;

private:
    std::mutex m_mutex;
    std::set<FStream*> m_serving;
};

TEST_F(MultiThreadedServerConcurrency, PipelinedRequestsOnManyConnectionsAreEachAnsweredOnceInOrder)
{
    // Bursts of pipelined requests cut at odd places: the next head waits behind the one served,
    // and a connection goes between the observer and the workers many times over.
    auto handler = makeObject<OwnershipHandler>();
    // Built here rather than by startServer, which would install the fixture's handler. Four
    // workers for 24 connections force the connections to take turns.
    auto [probe, port] = NetTestSupport::listenOnFreePort();
    ASSERT_TRUE(probe);
    probe->close();
    m_server = makeObject<MultiThreadedServer>(kServiceName, "qadrot", port, std::uint16_t(port + 1), 4, m_owner.get());
    m_server->addRequestHandler(handler.get());
    ASSERT_EQ(m_server->start(64), 0);
    ASSERT_TRUE(pumpMessagesUntil([&] { return !m_owner->messages.empty(); }));
    ASSERT_EQ(m_owner->messages.front().first, MultiThreadedServer::kMsgServerUp);

    constexpr int kConnections = 24;
    constexpr int kRounds = 40;
    constexpr int kPerBurst = 5;
    std::vector<std::string> failures(kConnections);
    std::vector<std::thread> clients;
    for (int c = 0; c < kConnections; ++c) {
        clients.emplace_back([&, c] {
            RawClient client(port);
            for (int round = 0; round < kRounds && failures[c].empty(); ++round) {
                std::string burst;
                std::vector<std::string> bodies;
                for (int i = 0; i < kPerBurst; ++i) {
                    // Connection, round and index make each body unique, so a reply that was
                    // swapped, repeated or meant for another client does not match.
                    bodies.push_back("c" + std::to_string(c) + "r" + std::to_string(round) + "i" + std::to_string(i));
                    burst += "POST /echo HTTP/1.1\r\nContent-Length: " + std::to_string(bodies.back().size())
                        + "\r\n\r\n" + bodies.back();
                }
                // Between 1 and size - 1, so both parts have at least one byte. For connection 2
                // in round 3 a request has 48 bytes and the burst 240: 14 + 39 = 53, modulo 239
                // plus 1 gives 54. The first part then ends 6 bytes into the second request, after
                // "POST /".
                const std::size_t cut = (static_cast<std::size_t>(c * 7 + round * 13) % (burst.size() - 1)) + 1;
                if (!client.send(burst.substr(0, cut)) || !client.send(burst.substr(cut))) {
                    failures[c] = "send failed in round " + std::to_string(round);
                    break;
                }
                for (const std::string& body : bodies) {
                    const std::string reply = receiveResponse(client);
                    if (!reply.starts_with("HTTP/1.1 200 OK\r\n") || !reply.ends_with("\r\n\r\n" + body)) {
                        // The break leaves the loop over the bodies; the failure text then ends
                        // the rounds as well.
                        failures[c] = "expected " + body + ", got: " + reply;
                        break;
                    }
                }
            }
            // Nothing is left over: a reply sent twice would come before this one.
            if (failures[c].empty() && client.send("POST /echo HTTP/1.1\r\nContent-Length: 4\r\n\r\nlast")) {
                const std::string reply = receiveResponse(client);
                if (!reply.ends_with("\r\n\r\nlast"))
                    failures[c] = "after the bursts: " + reply;
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    // Read after the join. The clients store text instead of using the expectations in their
    // threads.
    for (int c = 0; c < kConnections; ++c)
        EXPECT_EQ(failures[c], "") << "connection " << c;
    EXPECT_EQ(handler->overlaps.load(), 0) << "a connection was served by two threads at once";
}

TEST_F(MultiThreadedServerConcurrency, RefusesMalformedAndSmugglingRequestsAndCloses)
{
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    // In the first case the two lengths disagree about where the body ends: by 3 the rest is a
    // second request, by 30 it belongs to the body. The length 16777217 is one byte above 16 MiB.
    const std::vector<std::pair<const char*, std::string>> cases {
        { "duplicate differing Content-Length",
            "POST /echo HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 30\r\n\r\nabcGET /hello HTTP/1.1\r\n\r\n" },
        { "Transfer-Encoding", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n" },
        { "space before a colon", "GET /hello HTTP/1.1\r\nHost : x\r\n\r\n" },
        { "100 KiB header", "GET /hello HTTP/1.1\r\nX-Big: " + std::string(100 * 1024, 'a') + "\r\n\r\n" },
        { "bare CR", "GET /hello HTTP/1.1\r\nX: a\rb\r\n\r\n" },
        { "body above the cap", "POST /echo HTTP/1.1\r\nContent-Length: 16777217\r\n\r\n" },
        { "empty line", "\r\n" },
    };
    for (const auto& [what, bytes] : cases) {
        RawClient client(port);
        static_cast<void>(client.send(bytes)); // the server may close before it took everything
        const std::string response = receiveResponse(client);
        // The same reply for each of these cases. It ends the connection, because the start of a
        // next request cannot be told reliably.
        EXPECT_TRUE(response.starts_with("HTTP/1.1 400 Invalid Request\r\nCONNECTION: close\r\nCONTENT-LENGTH: 0\r\n"))
            << what << ": " << response;
        EXPECT_TRUE(client.closedWithin(2s)) << what;
    }
}

TEST_F(MultiThreadedServerConcurrency, RequestsNoHandlerAnswersGet400AndClose)
{
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    // A request nobody takes and one whose handler failed look the same to the client, while
    // /missing keeps the status its handler prepared.
    const std::vector<std::pair<const char*, const char*>> cases {
        { "GET /nothing HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Unknown Request\r\n" },
        { "GET /fail HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Unknown Request\r\n" },
        { "GET /missing HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found\r\n" },
    };
    for (const auto& [request, statusLine] : cases) {
        RawClient client(port);
        ASSERT_TRUE(client.send(request));
        const std::string response = receiveResponse(client);
        EXPECT_TRUE(response.starts_with(statusLine)) << response;
        EXPECT_NE(response.find("CONNECTION: close\r\nCONTENT-LENGTH: 0\r\n"), std::string::npos) << response;
        EXPECT_TRUE(client.closedWithin(2s)) << request;
    }
}

TEST_F(MultiThreadedServerConcurrency, EchoesAOneMebibyteBodyExactly)
{
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    std::string body(1 << 20, '\0');
    // 131 * i repeats every 256 bytes in the low byte, and i >> 9 changes it every 512: byte 256
    // is 0 like byte 0, but byte 512 is 1. A block that was lost or moved therefore shows up.
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 131) ^ (i >> 9));
    RawClient client(port);
    // Sending from a second thread lets this one read meanwhile, so a full socket buffer in one
    // direction cannot hold up both.
    std::thread sender([&] {
        static_cast<void>(
            client.send("POST /echo HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
        static_cast<void>(client.send(body));
    });
    const std::string response = receiveResponse(client);
    // Before the ASSERT, which returns from the test on failure: destroying a thread that was not
    // joined would end the whole process.
    sender.join();
    const std::size_t headEnd = response.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    // Compared as a bool, so that a failure does not print two strings of a mebibyte.
    EXPECT_TRUE(response.substr(headEnd + 4) == body);
}

// A handler that does not read the body leaves the connection unusable: it is closed rather than
// taking the body for the next request.
TEST_F(MultiThreadedServerConcurrency, AnUnreadBodyClosesTheConnection)
{
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    RawClient client(port);
    // The body is itself a valid request of exactly 23 bytes. Were it left on the connection and
    // parsed, a second hello would come back.
    ASSERT_TRUE(client.send("POST /hello HTTP/1.1\r\nContent-Length: 23\r\n\r\nGET /hello HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(std::regex_match(receiveResponse(client), kHelloResponse));
    // An empty string means that no further reply arrived within the limit.
    EXPECT_EQ(receiveResponse(client, 300ms), "") << "the body was answered as a request";
    EXPECT_TRUE(client.closedWithin(2s));
}

TEST_F(MultiThreadedServerConcurrency, SilentHalfRequestsDelayOthersAtMostTheReadTimeOut)
{
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    constexpr auto kReadTimeout = 400ms;
    m_server->setReadTimeoutMs(static_cast<std::int32_t>(kReadTimeout.count()));
    std::vector<std::unique_ptr<RawClient>> silent;
    // Ten clients for eight workers, each stopping in the middle of a field name. The workers stay
    // in their reads until the time-out ends them, and two of the clients have to wait.
    for (int i = 0; i < 10; ++i) {
        silent.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(silent.back()->send("GET /hello HTTP/1.1\r\nHo"));
    }
    std::this_thread::sleep_for(50ms); // they occupy the workers first
    const auto start = std::chrono::steady_clock::now();
    RawClient normal(port);
    ASSERT_TRUE(normal.send("GET /hello HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(std::regex_match(receiveResponse(normal), kHelloResponse));
    // One round of time-outs frees the workers, so the normal request should need about 400 ms;
    // the other 1500 ms are slack for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kReadTimeout + 1500ms);
    // Read last, so that this does not delay the measurement. Silent clients are told with a 408
    // before the close.
    for (auto& client : silent) {
        EXPECT_TRUE(receiveResponse(*client, 3s).starts_with("HTTP/1.1 408 Request Timeout\r\n"));
        EXPECT_TRUE(client->closedWithin(1s));
    }
    // The server must not have started more threads to get round the blocked ones.
    EXPECT_LE(m_server->countWorkerThreads(), 8);
}

TEST_F(MultiThreadedServerConcurrency, IdleConnectionsCloseAfterTheIdleTimeOut)
{
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    m_server->setIdleTimeoutMs(200);
    // One connection that sends nothing at all and one that has already been served; the time-out
    // has to cover both.
    RawClient quiet(port);
    RawClient used(port);
    ASSERT_TRUE(used.send("GET /hello HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(std::regex_match(receiveResponse(used), kHelloResponse));
    EXPECT_TRUE(quiet.closedWithin(3s));
    EXPECT_TRUE(used.closedWithin(3s));
}

TEST_F(MultiThreadedServerConcurrency, StopClosesParkedAndHalfReadConnectionsWithinASecond)
{
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    std::vector<std::unique_ptr<RawClient>> clients;
    // Three connections that were answered and now wait for a next request, without a worker being
    // busy with them.
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(clients.back()->send("GET /hello HTTP/1.1\r\n\r\n"));
        EXPECT_TRUE(std::regex_match(receiveResponse(*clients.back()), kHelloResponse));
    }
    clients.push_back(std::make_unique<RawClient>(port));
    ASSERT_TRUE(clients.back()->send("GET /hello HTTP/1.1\r\nHo")); // a worker waits in its read
    std::this_thread::sleep_for(50ms);
    // Added after the start, so "stopped" is the one event it can hear.
    RecordingListener listener;
    m_server->addListener(&listener);
    const auto start = std::chrono::steady_clock::now();
    // Stopping is complete on return: the state, the listener and the published service are looked
    // at without pumping messages first.
    EXPECT_EQ(m_server->stop(), 0);
    EXPECT_FALSE(m_server->isRunning());
    for (auto& client : clients)
        EXPECT_TRUE(client->closedWithin(1s));
    // Covers stop() and all four closes together; the limits of 1 s each would allow far more.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(listener.heard, std::vector<std::string> { "stopped" });
    EXPECT_TRUE(m_isolated.dnsSd().getPublished().empty());
    RawClient late(port);
    EXPECT_FALSE(late.isConnected());
}

TEST_F(MultiThreadedServerConcurrency, RunningServersAreTheStartedAndNotStoppedOnes)
{
    // Counts instead of searching, so a server listed twice would be noticed.
    const auto listed = [](const IPtr<MultiThreadedServer>& server) {
        const auto running = MultiThreadedServer::getRunningServers();
        return std::count(running.begin(), running.end(), server);
    };
    ASSERT_NE(startServer(), 0);
    const IPtr<MultiThreadedServer> first = m_server;
    auto [probe, port] = NetTestSupport::listenOnFreePort();
    ASSERT_TRUE(probe);
    probe->close();
    // Without an owner there is no message to wait for; the server has to be listed as soon as
    // start() returns 0.
    auto second = makeObject<MultiThreadedServer>(kServiceName, "qadrot", port, std::uint16_t(port + 1), 2, nullptr);
    EXPECT_EQ(listed(second), 0) << "made, not started";
    ASSERT_EQ(second->start(8), 0);
    EXPECT_EQ(listed(first), 1);
    EXPECT_EQ(listed(second), 1);

    EXPECT_EQ(first->stop(), 0);
    EXPECT_EQ(listed(first), 0);
    EXPECT_EQ(listed(second), 1);
    {
        // The returned list holds references of its own, so dropping second here must not destroy
        // the server while the list is in use. The comparison with the size says that each listed
        // server is still running.
        const auto running = MultiThreadedServer::getRunningServers();
        second = nullptr; // the list's reference keeps it
        EXPECT_EQ(std::count_if(running.begin(), running.end(),
                      [](const IPtr<MultiThreadedServer>& server) { return server->isRunning(); }),
            std::ptrdiff_t(running.size()));
    }
    // The block has ended and with it the last reference to the second server. The first one still
    // exists but was stopped, so the list is empty.
    EXPECT_EQ(MultiThreadedServer::getRunningServers().size(), 0u) << "a destroyed server leaves the list";
}

TEST_F(MultiThreadedServerConcurrency, TakesTheNextPortWhenTheFirstIsHeld)
{
    auto [held, port] = NetTestSupport::listenOnFreePort();
    ASSERT_TRUE(held);
    // The port after the held one must be free for this test; skip when the system uses it.
    auto next = makeObject<NSocket>();
    // Binds the following port for a moment to see whether it is free; it is closed again so that
    // the server can have it.
    if (next->create(AF_INET, SOCK_STREAM, 0) != 0 || next->bind(static_cast<std::uint16_t>(port + 1)) != 0)
        GTEST_SKIP() << "the port after the held one is in use";
    next->close();
    m_server
        = makeObject<MultiThreadedServer>(kServiceName, "qadrot", port, std::uint16_t(port + 10), 2, m_owner.get());
    ASSERT_EQ(m_server->start(8), 0);
    ASSERT_TRUE(pumpMessagesUntil([&] { return !m_owner->messages.empty(); }));
    // The message names the port that was really bound: with 50000 held, 50001 is expected here
    // and in the description.
    EXPECT_EQ(m_owner->messages.front(),
        std::make_pair(std::string(MultiThreadedServer::kMsgServerUp), std::int64_t(port + 1)));
    EXPECT_EQ(m_server->getDescription().getPort(), port + 1);
}

TEST_F(MultiThreadedServerConcurrency, FailsOnceWhenEveryPortOfTheRangeIsHeld)
{
    std::vector<IPtr<NSocket>> held;
    std::uint16_t first = 0;
    // Looks for ten ports in a row and starts over when one of them is taken; clearing the vector
    // first lets go of the sockets from the attempt before.
    for (int attempt = 0; attempt < 20 && held.size() < 10; ++attempt) {
        held.clear();
        auto [base, port] = NetTestSupport::listenOnFreePort();
        // Leaves room for port + 10 within 16 bits.
        if (!base || port > 65000)
            continue;
        held.push_back(base);
        first = port;
        for (std::uint16_t p = port + 1; p < port + 10; ++p) {
            auto socket = makeObject<NSocket>();
            if (socket->create(AF_INET, SOCK_STREAM, 0) != 0 || socket->bind(p) != 0 || socket->listen(1) != 0)
                break;
            held.push_back(socket);
        }
    }
    ASSERT_EQ(held.size(), 10u) << "no ten free ports in a row";
    RecordingListener listener;
    m_server
        = makeObject<MultiThreadedServer>(kServiceName, "qadrot", first, std::uint16_t(first + 10), 2, m_owner.get());
    m_server->addListener(&listener);
    // Even with each port of the range held the start is accepted; the failure is reported later
    // by the message.
    ASSERT_EQ(m_server->start(8), 0);
    ASSERT_TRUE(pumpMessagesUntil([&] { return !m_owner->messages.empty(); }));
    // Ten passes with 5 ms between them give a second message about 50 ms to appear.
    for (int i = 0; i < 10; ++i) { // nothing else arrives
        Services::runMainThreadPass();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(m_owner->messages.size(), 1u);
    EXPECT_EQ(m_owner->messages[0].first, MultiThreadedServer::kMsgServerFailed);
    EXPECT_EQ(listener.heard, std::vector<std::string> { "failed" });
    EXPECT_FALSE(m_server->isRunning());
    EXPECT_TRUE(m_isolated.dnsSd().getPublished().empty());
}

TEST_F(MultiThreadedServerConcurrency, AListenerRemovingItselfIsNotCalledAgain)
{
    RecordingListener leaving;
    RecordingListener staying;
    // Changes the list while the server is going through it. The other listener is added after
    // this one, so it would be the one skipped if the removal shifted the walk.
    leaving.onStarted = [&](MultiThreadedServer& server) { server.removeListener(&leaving); };
    auto [probe, port] = NetTestSupport::listenOnFreePort();
    ASSERT_TRUE(probe);
    probe->close();
    m_server = makeObject<MultiThreadedServer>(kServiceName, "qadrot", port, std::uint16_t(port + 1), 2, m_owner.get());
    m_server->addListener(&leaving);
    m_server->addListener(&staying);
    ASSERT_EQ(m_server->start(8), 0);
    ASSERT_TRUE(pumpMessagesUntil([&] { return !m_owner->messages.empty(); }));
    // Stopping gives a second event: the listener that stayed hears it, the one that left must
    // not.
    EXPECT_EQ(m_server->stop(), 0);
    EXPECT_EQ(leaving.heard, std::vector<std::string> { "started" });
    EXPECT_EQ(staying.heard, (std::vector<std::string> { "started", "stopped" }));
}

} // namespace
