/*
 * Serves RequestHandlerImpl from a MultiThreadedServer inside the test process and checks, byte
 * for byte, what raw socket clients get back. The fixture registers two protocol handlers with the
 * handler. A test then adds its listeners, starts the server on a free port, connects, and sends
 * hand-built handshakes and frames. Listener counters and the handler's client count show the
 * server side of the same exchange. That side changes on other threads, so the tests wait for a
 * state before they assert on it.
 */
#include "net/websocket/RequestHandlerImpl.h"

#include "../support/ChildProcess.h"
#include "../support/IsolatedServers.h"
#include "../support/Loopback.h"
#include "../support/RawClient.h"
#include "net/discovery/InProcessDnsSd.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "net/http/MultiThreadedServer.h"
#include "net/observer/SelectNStreamInputObserver.h"
#include "net/streams/NStream.h"
#include "net/websocket/HIXIE_76.h"
#include "net/websocket/HYBI_17.h"
#include "net/websocket/ProtocolChooser.h"
#include "objects/IMessage2.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"
#include "support/RecordingListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using HTTP::MultiThreadedServer;
using HTTP::WebSocket::RequestHandlerImpl;
using NetTestSupport::pumpMessagesUntil;
using NetTestSupport::RawClient;
using WebSocketTestSupport::RecordingListener;
using namespace std::chrono_literals;

namespace {

// Receives the server's start messages. startServer() polls the two flags while it pumps messages,
// so they change only when a message is delivered.
class ServerOwner : public CmObject {
    DECLARE_CMOBJECT_CLASS(ServerOwner, CmObject, "ServerOwner")

public:
    bool handleMessage(IMessage2& message) override
    {
        // Messages with other IDs leave both flags as they are and still count as handled.
        if (message.isMessageID(MultiThreadedServer::kMsgServerUp))
            up = true;
        else if (message.isMessageID(MultiThreadedServer::kMsgServerFailed))
            failed = true;
        return true;
    }
    bool up = false;
    bool failed = false;
};

const MetaClass ServerOwner::kMetaClass("ServerOwner", nullptr, nullptr, &CmObject::kMetaClass);

// The key is fixed, so the accept value in the answer is fixed too and connect() can compare it
// with a literal.
const std::string kUpgrade = "GET /ws HTTP/1.1\r\n"
                             "Host: 127.0.0.1\r\n"
                             "Upgrade: websocket\r\n"
                             "Connection: Upgrade\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                             "Sec-WebSocket-Version: 13\r\n\r\n";
// 0x81 is a final text frame and 0x85 is the mask bit plus length 5. Four key bytes and five
// masked bytes follow, 11 in all. The first payload byte shows the masking: 0x7F xor 0x37 is 0x48,
// 'H'.
const std::string kMaskedHello("\x81\x85\x37\xfa\x21\x3d\x7f\x9f\x4d\x51\x58", 11);

class RequestHandlerConcurrency : public testing::Test {
protected:
    void SetUp() override
    {
        m_handler->addProtocolHandler(makeObject<HTTP::WebSocket::HYBI_17>().get());
        m_handler->addProtocolHandler(makeObject<HTTP::WebSocket::HIXIE_76>().get());
    }

    // Goes from the clients to the server to the messages. Cancelling last also covers what was
    // posted to the owner while the server stopped. The server is null when a test never got as
    // far as creating one.
    void TearDown() override
    {
        m_handler->closeAllClients();
        if (m_server)
            static_cast<void>(m_server->stop());
        m_server = nullptr;
        if (FMessenger* messenger = globalMessenger())
            messenger->cancel(m_owner.get());
    }

    // Returns the port once the server has reported itself up, or 0 on any failure, which callers
    // check with ASSERT_NE.
    std::uint16_t startServer()
    {
        auto [probe, port] = NetTestSupport::listenOnFreePort();
        if (!probe)
            return 0;
        // The probe only finds a free port. It has to let go of it before the server can listen
        // there.
        probe->close();
        m_server
            = makeObject<MultiThreadedServer>("TestServer", "qadrot", port, std::uint16_t(port + 1), 8, m_owner.get());
        m_server->addRequestHandler(m_handler.get());
        // Waiting for either flag lets a failed start end the wait at once. A nonzero result from
        // start() skips the wait altogether.
        if (m_server->start(128) != 0 || !pumpMessagesUntil([&] { return m_owner->up || m_owner->failed; }))
            return 0;
        return m_owner->up ? port : 0;
    }

    // A connection that has been upgraded.
    std::unique_ptr<RawClient> connect(std::uint16_t port)
    {
        // ASSERT macros need a function that returns void, so this one uses EXPECT and hands the
        // client back even when a step failed.
        auto client = std::make_unique<RawClient>(port);
        EXPECT_TRUE(client->isConnected());
        EXPECT_TRUE(client->send(kUpgrade));
        // Reading the head here leaves the stream at the first frame byte, which is where the
        // tests' own receive() calls begin.
        const std::string head = client->receiveHead();
        EXPECT_NE(head.find("SEC-WEBSOCKET-ACCEPT: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), std::string::npos) << head;
        return client;
    }

    // Clients join and leave the list on server threads, some time after the socket shows it, so
    // the count is polled instead of read once.
    bool clientCountBecomes(std::size_t count)
    {
        return pumpMessagesUntil([&] { return m_handler->getClientCount() == count; });
    }

    // Declared first, so it is built before the owner, handler and server and destroyed after
    // them.
    NetTestSupport::IsolatedServers m_isolated;
    IPtr<ServerOwner> m_owner = makeObject<ServerOwner>();
    IPtr<RequestHandlerImpl> m_handler = makeObject<RequestHandlerImpl>();
    // Empty until startServer() runs, so a test can configure the handler before anything is
    // served.
    IPtr<MultiThreadedServer> m_server;
};

TEST_F(RequestHandlerConcurrency, EchoPingAndCloseOverTheServer)
{
    // With true as second argument the listener sends each text back, which is what the expected
    // replies below rely on.
    auto listener = makeObject<RecordingListener>(RecordingListener::kAccept, true);
    m_handler->addListener(listener.get());
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    auto client = connect(port);
    ASSERT_TRUE(clientCountBecomes(1));

    // Whole, then one byte at a time.
    ASSERT_TRUE(client->send(kMaskedHello));
    // Server frames carry no mask: two header bytes and five payload bytes make 7.
    EXPECT_EQ(client->receive(7), std::string("\x81\x05Hello", 7));
    // The frame can now arrive in up to eleven reads, so header, key and payload must each survive
    // being split between reads.
    for (const char byte : kMaskedHello)
        ASSERT_TRUE(client->send(std::string(1, byte)));
    EXPECT_EQ(client->receive(7), std::string("\x81\x05Hello", 7));

    // 0x89 is a ping and 0x80 the mask bit with length 0. The key is still sent although there is
    // nothing to mask. The reply is an empty, unmasked pong, 0x8A 0x00.
    ASSERT_TRUE(client->send(std::string("\x89\x80\x01\x02\x03\x04", 6)));
    EXPECT_EQ(client->receive(2), std::string("\x8A\x00", 2));

    // A masked close frame with a zero key, so its payload 0x03E8, status 1000, is readable as it
    // stands. The server must answer with the same status and then end the connection.
    ASSERT_TRUE(client->send(std::string("\x88\x82\x00\x00\x00\x00\x03\xE8", 8)));
    std::string rest;
    EXPECT_TRUE(client->closedWithin(5s, &rest));
    EXPECT_EQ(rest, std::string("\x88\x02\x03\xE8", 4));
    EXPECT_TRUE(listener->waitForClosed(1, 5s));
    EXPECT_TRUE(clientCountBecomes(0));
    // Checked after the client has left the list, so a second notification for the same close
    // would show up here.
    EXPECT_EQ(listener->closedCalls, 1);
}

// Connections are read on several input threads at once: each client, sending on its own thread,
// gets exactly its own texts back in order, however the frames of the others interleave.
TEST_F(RequestHandlerConcurrency, ClientsReadOnSeveralThreadsAtOnceEachGetTheirOwnEchoes)
{
    constexpr int kClients = 8;
    // The longest text is "client 7 text 149" plus 63 filler characters, 80 bytes. Every text
    // therefore stays within 125, the limit of the one-byte length form used below.
    constexpr int kTexts = 150;
    auto listener = makeObject<RecordingListener>(RecordingListener::kAccept, true);
    m_handler->addListener(listener.get());
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int c = 0; c < kClients; ++c)
        clients.push_back(connect(port));
    ASSERT_TRUE(clientCountBecomes(kClients));
    // Each thread writes only its own element and the vector is read after the joins, so no lock
    // is needed.
    std::vector<int> echoed(kClients, 0);
    std::vector<std::thread> senders;
    for (int c = 0; c < kClients; ++c) {
        // The client number is captured by value because the loop goes on changing it. The rest is
        // captured by reference and outlives the threads, which are joined below.
        senders.emplace_back([&, c] {
            RawClient& client = *clients[static_cast<std::size_t>(c)];
            for (int t = 0; t < kTexts; ++t) {
                // Different lengths per client, so that a payload read into another's buffer shows.
                const std::string text = "client " + std::to_string(c) + " text " + std::to_string(t)
                    + std::string(static_cast<std::size_t>(c * 9), static_cast<char>('a' + c));
                // Masked with a zero key: the payload goes as it is.
                const std::string frame
                    = std::string("\x81") + static_cast<char>(0x80 | text.size()) + std::string(4, '\0') + text;
                if (!client.send(frame))
                    return;
                // The next text goes out only after this echo matched, so a lost, foreign or
                // reordered one ends the thread. Its count then stays below kTexts and fails the
                // final comparison.
                if (client.receive(2 + text.size()) != std::string("\x81") + static_cast<char>(text.size()) + text)
                    return;
                ++echoed[static_cast<std::size_t>(c)];
            }
        });
    }
    for (std::thread& sender : senders)
        sender.join();
    EXPECT_EQ(echoed, std::vector<int>(kClients, kTexts));
}

TEST_F(RequestHandlerConcurrency, HugeAnnouncedFrameClosesAtOnce)
{
    auto listener = makeObject<RecordingListener>(RecordingListener::kAccept, true);
    m_handler->addListener(listener.get());
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    auto client = connect(port);
    // 0xFF is the mask bit plus 127, which announces an eight-byte length. Those bytes, 00 00 01
    // 00 00 00 00 00, give 2^40. Only the key follows and no payload is ever sent, so a server
    // that waited for some would run into the five seconds.
    ASSERT_TRUE(client->send(std::string("\x81\xFF\x00\x00\x01\x00\x00\x00\x00\x00\x01\x02\x03\x04", 14)));
    std::string rest;
    EXPECT_TRUE(client->closedWithin(5s, &rest));
    // A close frame with the two-byte status 0x03F1, which is 1009.
    EXPECT_EQ(rest, std::string("\x88\x02\x03\xF1", 4));
    EXPECT_TRUE(clientCountBecomes(0));
}

// The refusal comes after the upgrade: connect() still sees a complete 101, and the close frame
// with status 1000 follows it. The first refusal also ends the round, so the second listener is
// not asked.
TEST_F(RequestHandlerConcurrency, RefusedClientGetsItsCloseFrameAndNothingMore)
{
    auto refusing = makeObject<RecordingListener>(RecordingListener::kRefuse);
    auto neverAsked = makeObject<RecordingListener>();
    m_handler->addListener(refusing.get());
    m_handler->addListener(neverAsked.get());
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    auto client = connect(port);
    std::string rest;
    EXPECT_TRUE(client->closedWithin(5s, &rest));
    EXPECT_EQ(rest, std::string("\x88\x02\x03\xE8", 4));
    EXPECT_EQ(refusing->acceptCalls, 1);
    EXPECT_EQ(neverAsked->acceptCalls, 0);
    EXPECT_EQ(m_handler->getClientCount(), 0u);
}

TEST_F(RequestHandlerConcurrency, SecondListenerTakesWhatTheFirstPasses)
{
    // The answer 5 counts as neither accepting nor refusing, so the handler goes on to the next
    // listener.
    auto passing = makeObject<RecordingListener>(5);
    auto taking = makeObject<RecordingListener>(RecordingListener::kAccept, true);
    m_handler->addListener(passing.get());
    m_handler->addListener(taking.get());
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    auto client = connect(port);
    ASSERT_TRUE(client->send(kMaskedHello));
    EXPECT_EQ(client->receive(7), std::string("\x81\x05Hello", 7));
    EXPECT_EQ(passing->acceptCalls, 1);
    EXPECT_EQ(taking->texts, std::vector<std::string> { "Hello" });
}

TEST_F(RequestHandlerConcurrency, FiftyDroppedClientsAllLeaveTheList)
{
    auto listener = makeObject<RecordingListener>(RecordingListener::kAccept, true);
    m_handler->addListener(listener.get());
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    // Every connection dropped at once, without a close frame: ended in order, then reset.
    int closed = 0;
    // Both rounds use the same server and listener, so the expected number of closes adds up: 50
    // after the first round, 100 after the second.
    for (const bool reset : { false, true }) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < 50; ++i)
            clients.push_back(connect(port));
        ASSERT_TRUE(clientCountBecomes(50));
        for (auto& client : clients)
            reset ? client->reset() : client->drop();
        closed += 50;
        EXPECT_TRUE(listener->waitForClosed(closed, 10s));
        EXPECT_TRUE(clientCountBecomes(0));
        // The wait above ends once enough closes are in. This exact comparison, made when the list
        // is empty, also catches a client reported twice.
        EXPECT_EQ(listener->closedCalls, closed);
    }
}

TEST_F(RequestHandlerConcurrency, CloseAllClientsTellsEveryListener)
{
    auto listener = makeObject<RecordingListener>();
    m_handler->addListener(listener.get());
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(connect(port));
    ASSERT_TRUE(clientCountBecomes(3));
    // A client is listed a moment before its connection is handed to the input observer.
    ASSERT_TRUE(pumpMessagesUntil([] { return SelectNStreamInputObserver::instance()->countStreams() >= 3; }));
    // The two checks that follow do not wait, so the listener must have been told and the list
    // emptied by the time this call returns.
    m_handler->closeAllClients();
    EXPECT_EQ(listener->closedCalls, 3);
    EXPECT_EQ(m_handler->getClientCount(), 0u);
    for (auto& client : clients)
        EXPECT_TRUE(client->closedWithin(5s));
}

TEST_F(RequestHandlerConcurrency, Draft76ExampleHandshakeAndFramesEcho)
{
    auto listener = makeObject<RecordingListener>(RecordingListener::kAccept, true);
    m_handler->addListener(listener.get());
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    // connect() sends the newer handshake and checks its accept field, so this test opens its
    // connection by hand.
    RawClient client(port);
    // The draft's example keys, from a page this server served (the draft always sends Origin).
    const std::string self = "127.0.0.1:" + std::to_string(port);
    // The eight bytes after the blank line are the third key and belong to the handshake. A server
    // that stopped at the end of the head would take them for the first frame.
    ASSERT_TRUE(client.send("GET /demo HTTP/1.1\r\nHost: " + self
        + "\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key2: 12998 5 Y3 1  .P00\r\nUpgrade: WebSocket\r\n"
          "Sec-WebSocket-Key1: 4 @1  46546xW%0l 1 5\r\nOrigin: http://"
        + self + "\r\n\r\n^n:ds[4U"));
    const std::string head = client.receiveHead();
    EXPECT_NE(head.find("SEC-WEBSOCKET-LOCATION: ws://" + self + "/demo\r\n"), std::string::npos) << head;
    // The draft's answer to the three keys is 16 raw bytes sent after the head, so they are read
    // separately from it.
    EXPECT_EQ(client.receive(16), "8jKS'y:G*Co,Wxa-");
    // Draft 76 puts a text between 0x00 and 0xFF without a mask, so the echo equals what was sent.
    // The explicit length keeps the leading zero byte from ending the string.
    ASSERT_TRUE(client.send(std::string("\x00Hi\xFF", 4)));
    EXPECT_EQ(client.receive(4), std::string("\x00Hi\xFF", 4));
    // 0xFF 0x00 is the draft's closing handshake. It carries no status code.
    ASSERT_TRUE(client.send(std::string("\xFF\x00", 2)));
    EXPECT_TRUE(client.closedWithin(5s));
    EXPECT_TRUE(clientCountBecomes(0));
}

// A listener that takes every client and chooses the sub-protocol it names, when offered (exact,
// case-sensitive comparison).
class ChoosingListener : public RecordingListener, public HTTP::WebSocket::ProtocolChooser {
public:
    explicit ChoosingListener(std::string wanted)
        : m_wanted(std::move(wanted))
    { }
    // Answers for the chooser interface first and leaves the others to the base, so a caller
    // holding only a listener pointer can reach chooseProtocol().
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<HTTP::WebSocket::ProtocolChooser>(this, iid, object))
            return kResultOk;
        return RecordingListener::queryInterface(iid, object);
    }
    // Both bases declare reference counting. Forwarding to RecordingListener gives the object one
    // count, whichever interface a caller holds.
    std::uint32_t addRef() override { return RecordingListener::addRef(); }
    std::uint32_t release() override { return RecordingListener::release(); }
    // Returns the index of the first offer equal to the wanted name, or kNoChoice when there is
    // none. The path is recorded on each call, so the size of offers is the number of times the
    // listener was asked.
    std::int32_t chooseProtocol(const char* path, const char* const* offered, std::int32_t count) override
    {
        offers.emplace_back(path);
        for (std::int32_t i = 0; i < count; ++i)
            if (m_wanted == offered[i])
                return i;
        return kNoChoice;
    }
    std::vector<std::string> offers;

private:
    std::string m_wanted;
};

// Each extra field must bring its own line end, because only the blank line that closes the head
// is added here. An empty string gives a plain upgrade.
std::string upgradeWith(const std::string& fields)
{
    return "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
        + fields + "\r\n";
}

// Like upgradeWith(), but for the draft, with the third key after the blank line. The Host is just
// "h", so an origin can only be accepted by comparing it with the server's own address.
std::string draft76With(const std::string& origin, const std::string& fields)
{
    return "GET /demo HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nSec-WebSocket-Key2: 12998 5 Y3 1  .P00\r\n"
           "Upgrade: WebSocket\r\nSec-WebSocket-Key1: 4 @1  46546xW%0l 1 5\r\nOrigin: "
        + origin + "\r\n" + fields + "\r\n^n:ds[4U";
}

TEST_F(RequestHandlerConcurrency, The101NamesOneOfferedProtocolThatTheListenerChose)
{
    auto chooser = makeObject<ChoosingListener>("duvevi");
    m_handler->addListener(chooser.get());
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    const std::string self = "http://127.0.0.1:" + std::to_string(port);
    struct Case {
        std::string request;
        const char* answered; // nullptr: no protocol field
    };
    // The listener wants "duvevi". The first three rows differ only in the blanks around the
    // commas, which must be stripped before the names reach it.
    const Case cases[] = {
        { upgradeWith("Sec-WebSocket-Protocol: chat,duvevi\r\n"), "duvevi" }, // how Node's ws writes it
        { upgradeWith("Sec-WebSocket-Protocol: chat, duvevi\r\n"), "duvevi" }, // how a browser writes it
        { upgradeWith("Sec-WebSocket-Protocol: chat,\t duvevi ,x\r\n"), "duvevi" },
        // Compared exactly: "DUVEVI" is another protocol; without a choice the first offered one.
        { upgradeWith("Sec-WebSocket-Protocol: DUVEVI, chat\r\n"), "DUVEVI" },
        { upgradeWith("Sec-WebSocket-Protocol: chat\r\n"), "chat" },
        { upgradeWith(""), nullptr },
        { draft76With(self, "Sec-WebSocket-Protocol: chat, duvevi\r\n"), "duvevi" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        RawClient client(port);
        ASSERT_TRUE(client.send(c.request));
        const std::string head = client.receiveHead();
        EXPECT_TRUE(head.starts_with("HTTP/1.1 101 ")) << head;
        // Searching for the name with its colon and blank gives npos when the field is absent,
        // which is what the request without an offer expects.
        const std::size_t at = head.find("SEC-WEBSOCKET-PROTOCOL: ");
        if (c.answered == nullptr) {
            EXPECT_EQ(at, std::string::npos) << head;
        } else {
            ASSERT_NE(at, std::string::npos) << head;
            // Compares the line up to its end, so an answer that names the chosen protocol and
            // then more of the list fails too.
            EXPECT_EQ(
                head.substr(at, head.find("\r\n", at) - at), std::string("SEC-WEBSOCKET-PROTOCOL: ") + c.answered);
        }
    }
    // Six of the seven requests offer something. The one without the field must not reach the
    // chooser.
    EXPECT_EQ(chooser->offers.size(), 6u) << "asked for every offer";
}

TEST_F(RequestHandlerConcurrency, AForeignOriginIsRefusedBeforeAnyListenerSeesIt)
{
    auto listener = makeObject<RecordingListener>(RecordingListener::kAccept, true);
    m_handler->addListener(listener.get());
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    const std::string ownPort = std::to_string(port);
    // A neighbouring port that stays in range: 65535 gives 65534, any other port gives the next
    // one up.
    const std::string otherPort = std::to_string(port == 65535 ? port - 1 : port + 1);
    struct Case {
        std::string request;
        bool allowed;
    };
    // An allowed origin matches in scheme, host and port together, and letter case does not
    // matter. Most refused rows break one of these, for example https, a missing port, or a longer
    // host that merely begins with "localhost".
    const Case cases[] = {
        { upgradeWith(""), true }, // no Origin: not a browser
        { upgradeWith("Origin: http://127.0.0.1:" + ownPort + "\r\n"), true }, // the page this server served
        { upgradeWith("Origin: http://localhost:" + ownPort + "\r\n"), true },
        { upgradeWith("Origin: HTTP://LOCALHOST:" + ownPort + "\r\n"), true },
        { upgradeWith("Origin: http://evil.example\r\n"), false },
        { upgradeWith("Origin: null\r\n"), false }, // a sandboxed frame of any site
        { upgradeWith("Origin: http://127.0.0.1:" + otherPort + "\r\n"), false }, // another server here
        { upgradeWith("Origin: http://127.0.0.1\r\n"), false },
        { upgradeWith("Origin: https://127.0.0.1:" + ownPort + "\r\n"), false },
        { upgradeWith("Origin: http://localhost.evil.example:" + ownPort + "\r\n"), false },
        { upgradeWith("Origin: http://user@127.0.0.1:" + ownPort + "\r\n"), false },
        // The request's own Host names nothing: a rebinding page controls it.
        { "GET /ws HTTP/1.1\r\nHost: evil.example:" + ownPort
                + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                  "Sec-WebSocket-Version: 13\r\nOrigin: http://evil.example:"
                + ownPort + "\r\n\r\n",
            false },
        { draft76With("http://evil.example", ""), false },
        { draft76With("http://127.0.0.1:" + ownPort, ""), true },
    };
    // Keeps the accepted connections open, so the client count after each row equals the number
    // accepted so far and a refused one must leave it unchanged.
    std::vector<std::unique_ptr<RawClient>> taken;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        auto client = std::make_unique<RawClient>(port);
        ASSERT_TRUE(client->send(c.request));
        std::string rest;
        if (c.allowed) {
            EXPECT_TRUE(client->receiveHead().starts_with("HTTP/1.1 101 "));
            taken.push_back(std::move(client));
        } else {
            // A refusal is a plain HTTP answer followed by the end of the connection. No 101 comes
            // first, unlike when a listener refuses.
            EXPECT_TRUE(client->closedWithin(5s, &rest));
            EXPECT_TRUE(rest.starts_with("HTTP/1.1 403 Forbidden\r\n")) << rest;
        }
        EXPECT_TRUE(clientCountBecomes(taken.size()));
    }
    // Five rows are allowed, so five questions are expected. More would mean that a refused origin
    // had reached the listener.
    EXPECT_EQ(listener->acceptCalls, static_cast<int>(taken.size()));
}

TEST_F(RequestHandlerConcurrency, AClientThatDoesNotReadIsDroppedAndTheOthersGoOn)
{
    auto listener = makeObject<RecordingListener>(RecordingListener::kAccept, true);
    m_handler->addListener(listener.get());
    constexpr auto kSendBound = 500ms;
    // Set before the server starts, so it applies to both clients from their first echo, and short
    // so that the drop comes soon.
    m_handler->setSendTimeoutMs(static_cast<std::int32_t>(kSendBound.count()));
    const std::uint16_t port = startServer();
    ASSERT_NE(port, 0);
    auto silent = connect(port);
    auto talking = connect(port);
    ASSERT_TRUE(clientCountBecomes(2));
    // 60 KiB texts (masked with a zero key) that the echo sends back to a client that never reads.
    std::string frame("\x81\xFE\xF0\x00\x00\x00\x00\x00", 8);
    // 0xF000 is 61440 bytes, matching the two length bytes F0 00 that follow the 126 marker in the
    // header.
    frame += std::string(0xF000, 's');
    const auto start = std::chrono::steady_clock::now();
    // Ends early once a send fails because the server dropped the client. The 400 rounds, about 23
    // MiB, only keep the loop from running on if that never happens.
    for (int i = 0; i < 400 && silent->send(frame); ++i) { }
    std::string rest;
    // Bounded: the send bound, the time to fill the buffers on both sides and a slow machine's share.
    EXPECT_TRUE(listener->waitForClosed(1, kSendBound + 15s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, kSendBound + 15s);
    EXPECT_TRUE(clientCountBecomes(1));
    // This client was connected all along and sent nothing during the flood. Its prompt echo shows
    // that the blocked one did not take the server down with it.
    ASSERT_TRUE(talking->send(kMaskedHello));
    EXPECT_EQ(talking->receive(7, 2s), std::string("\x81\x05Hello", 7));
}

} // namespace
