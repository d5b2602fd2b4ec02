/*
 * Drives the stream server of a network binding over loopback TCP and checks pairing, opening
 * records, limits, shutdown and the opening side. A peer connects one socket to the receive port
 * and one to the send port, then sends an opening record on the second. The server pairs sockets
 * by remote address, reads the record and hands a connection to the listener. Nothing moves on the
 * server side until its poll and the main-thread pass run, so the fixture's polling helpers repeat
 * both while a condition is awaited. The opening-record timeout is a static shared between tests,
 * so the fixture saves it and puts it back.
 */
#include "remote/bindings/NetworkProtocolHandler.h"

#include "core/threads/Timer.h"
#include "net/servers/NServer.h"
#include "net/streams/NStream.h"
#include "platform/MainRunLoop.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/node/LocalNode.h"
#include "remote/objects/Object.h"
#include "remote/streams/Connection.h"
#include "remote/streams/StreamServer.h"
#include "services/MainThreadPass.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Remote::ConnectionDescription;
using Remote::NetworkProtocolHandler;
using Remote::StreamServerInternal;
using namespace std::chrono_literals;

namespace {

// The buffer starts zeroed and has the size the ID class states for its plain text, so the result
// can be built from it as a C string.
std::string textOf(const FUID& id)
{
    char text[FUID::kPlainTextSize] = {};
    id.toString(text);
    return text;
}

// An object of this node that takes stream pairs.
class StreamSink : public Remote::Object, public Remote::IStreamClient {
    DECLARE_FOBJECT_CLASS(StreamSink, Remote::Object, "StreamSink")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    StreamSink()
        : Object("sink")
    { }
    // Both calls just report success: the tests identify the sink by its pointer and do their
    // reading and writing on the connection itself.
    std::int32_t open(ConnectionDescription* /*description*/) override { return 0; }
    std::int32_t close() override { return 0; }
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        // The stream interface is offered before the base class is asked. Without this branch the
        // sink would be in the same position as the plain published object below, which is found
        // by its ID but yields no client.
        if (answerQuery<Remote::IStreamClient>(this, iid, object))
            return kResultOk;
        return Object::queryInterface(iid, object);
    }
};

// Keeps what the server reports so that a test can look at it after polling. The vectors have no
// lock, so the callbacks have to arrive on the thread that runs the test.
class RecordingListener : public Remote::IStreamServerListener {
public:
    // The client is null when the record named no usable stream client; the connection is handed
    // over all the same.
    struct Opened {
        IPtr<Remote::Connection> connection;
        IPtr<Remote::IStreamClient> client;
    };
    void streamServerStarted(ConnectionDescription& description) override
    {
        // The receive address goes first and the send address second. Tests that use these pairs
        // as .first and .second depend on that order.
        started.push_back({ description.receiveAddress.text8(), description.sendAddress.text8() });
        byteOrders.push_back(description.byteOrder);
    }
    void connectionOpened(Remote::Connection* connection, Remote::IStreamClient* client) override
    {
        // Held in smart pointers because the tests use the connection and compare the client after
        // this callback has returned.
        opened.push_back({ IPtr<Remote::Connection>(connection), IPtr<Remote::IStreamClient>(client) });
    }
    std::vector<std::pair<std::string, std::string>> started;
    std::vector<std::int32_t> byteOrders;
    std::vector<Opened> opened;
};

// A TCP client of the test, connected from the given loopback address.
class Peer {
public:
    // The source address decides which streams the server may pair, so a test passes another
    // loopback address to get a peer that must not match.
    Peer(std::uint16_t port, const char* source = "127.0.0.1")
        : m_descriptor(::socket(AF_INET, SOCK_STREAM, 0))
    {
        // The port stays zero, so bind fixes the source address and leaves the choice of a local
        // port to the kernel.
        sockaddr_in local {};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &local.sin_addr);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The chain stops at the first step that fails and leaves the flag false. Success means
        // the kernel finished the handshake, which can happen before the server accepts, so tests
        // still poll until the stream shows up in a queue.
        m_connected = m_descriptor >= 0 && ::bind(m_descriptor, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0
            && ::connect(m_descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Peer()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    // The destructor closes the descriptor, so a copy would close it twice. This is also why the
    // tests with many peers keep them behind unique_ptr.
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    [[nodiscard]] bool isConnected() const { return m_connected; }
    bool send(const std::string& bytes) const
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error result instead of a
        // SIGPIPE that would end the test program. A partial send counts as a failure too.
        return ::send(m_descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Up to count bytes, as many as arrive within the limit.
    std::string receive(std::size_t count, std::chrono::milliseconds limit = 3000ms)
    {
        std::string received;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // Once the end was seen, later calls return an empty string at once instead of polling a
        // finished socket again.
        while (received.size() < count && !m_ended) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd entry { m_descriptor, POLLIN, 0 };
            // The check for zero or less comes first because poll takes a negative timeout as
            // waiting without limit. With less than a millisecond left the cast gives 0 and the
            // loop ends.
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[4096];
            // The size is capped by what is still missing, so bytes beyond count stay in the
            // socket for the next call. With count 7 and 3 bytes received, at most 4 more are
            // taken.
            const ssize_t n = ::recv(m_descriptor, buffer, std::min(sizeof buffer, count - received.size()), 0);
            // Zero is an orderly end and a negative value an error such as a reset; both count as
            // ended. Bytes received before that are still returned.
            if (n <= 0)
                m_ended = true;
            else
                received.append(buffer, static_cast<std::size_t>(n));
        }
        return received;
    }
    // Whether the other side ended the connection within the limit.
    bool closedWithin(std::chrono::milliseconds limit)
    {
        // Asking for SIZE_MAX bytes keeps reading until the end or the limit. Pending data is
        // thrown away in the process, so nothing sent before this call can be checked after it.
        static_cast<void>(receive(SIZE_MAX, limit)); // only the end matters
        return m_ended;
    }

private:
    int m_descriptor;
    // True after both bind and connect succeeded.
    bool m_connected = false;
    // Set by receive and not reset, so closedWithin keeps answering true once the end was seen.
    bool m_ended = false;
};

// The opening record as the wire carries it, built by hand: little-endian magic, each ID as four
// groups of four bytes, every group reversed, then the name and a zero byte.
std::string openingRecord(const FUID& node, const FUID& object, const std::string& name,
    std::uint32_t magic = static_cast<std::uint32_t>(Remote::Reference::kStreamMagic))
{
    std::string bytes;
    // The lowest byte goes first: shifts 0, 8, 16 and 24 give the little-endian form whatever the
    // byte order of the machine.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((magic >> shift) & 0xFF));
    // The node ID comes before the object ID. Within a group the index runs down, so bytes 0 to 3
    // go out as 3, 2, 1, 0 and the last group as 15, 14, 13, 12.
    for (const FUID* id : { &node, &object })
        for (int group = 0; group < 4; ++group)
            for (int index = 3; index >= 0; --index)
                bytes.push_back(static_cast<char>(id->bytes()[group * 4 + index]));
    // The zero byte is added as a string of length one, since appending an empty literal would add
    // nothing. The sizes are 4 + 16 + 16 bytes, then the name, then 1.
    return bytes + name + std::string(1, '\0');
}

std::string readFrom(NStream& stream, std::int32_t count)
{
    std::string bytes(static_cast<std::size_t>(count), '\0');
    // Bounds the wait, so a missing byte makes the comparison fail instead of hanging the test.
    stream.setReadTimeoutMs(3000);
    const std::int32_t read = stream.read(bytes.data(), count);
    // Cut to what was really read. A negative result becomes 0 and gives an empty string, where a
    // plain cast would ask for a huge size.
    bytes.resize(static_cast<std::size_t>(std::max(read, 0)));
    return bytes;
}

class RemoteStreamPairConcurrency : public RemoteTest::FreshLocalNode {
protected:
    void SetUp() override
    {
        FreshLocalNode::SetUp();
        m_binding = makeObject<NetworkProtocolHandler>();
        // Read before a test can change it; TearDown writes it back.
        m_savedTimeoutMs = StreamServerInternal::openingRecordTimeoutMs.load();
    }
    void TearDown() override
    {
        // Released here and not by the member destructors: those run in reverse order and would
        // end the listener before the binding. The main-thread pass then runs what is still
        // queued, before the base class takes the node down.
        m_binding = nullptr;
        StreamServerInternal::openingRecordTimeoutMs = m_savedTimeoutMs;
        Services::runMainThreadPass();
        FreshLocalNode::TearDown();
    }

    // The only stream server of the binding.
    StreamServerInternal& server() { return *m_binding->getStreamServers().front(); }

    // Polls and runs the main-thread passes until the condition holds or the bound passes.
    bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 5000ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            m_binding->pollStreamServers();
            Services::runMainThreadPass();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
    }
    // For checks that something does not happen: it gives the server a fixed number of rounds in
    // which a wrong pairing would show.
    void pollTimes(int count)
    {
        for (int round = 0; round < count; ++round) {
            m_binding->pollStreamServers();
            Services::runMainThreadPass();
            std::this_thread::sleep_for(5ms);
        }
    }

    IPtr<NetworkProtocolHandler> m_binding;
    // Outlives the binding, which TearDown releases while this object still exists.
    RecordingListener m_listener;
    std::int32_t m_savedTimeoutMs = 0;
};

// The stream ports lie in the kernel's range for client sockets: a test running beside may hold one
// of them as the local end of a connection. The first ports from `from` that nobody holds, held
// here when `hold` is given.
std::vector<std::uint16_t> freePortsFrom(std::uint16_t from, std::size_t count, std::vector<IPtr<NServer>>* hold)
{
    std::vector<std::uint16_t> ports;
    // Fewer than count ports come back when the range up to 60000 runs out, so callers check the
    // size before they index the result.
    for (std::uint32_t port = from; port <= 60000 && ports.size() < count; ++port) {
        // Without a hold list this object goes away at the end of the round and its port becomes
        // free again. With one, the list keeps it listening.
        auto server = makeObject<NServer>(static_cast<std::uint16_t>(port));
        if (!server->listen(1))
            continue;
        ports.push_back(static_cast<std::uint16_t>(port));
        if (hold)
            hold->push_back(server);
    }
    return ports;
}

} // namespace

TEST_F(RemoteStreamPairConcurrency, HeldPortsAreSkippedAndTheAddressesNameThisNode)
{
    // On a quiet machine 50000 and 50001 are held here and the servers take 50002 and 50003.
    std::vector<IPtr<NServer>> held;
    // These stay bound until the test ends, so the server's own search has to step over them.
    const std::vector<std::uint16_t> heldPorts = freePortsFrom(50000, 2, &held);
    ASSERT_EQ(heldPorts.size(), 2u);
    // The same scan from the same start now fails on the held ports and gives the next two,
    // released again so that the server can take them.
    const std::vector<std::uint16_t> expected = freePortsFrom(50000, 2, nullptr);
    ASSERT_EQ(expected.size(), 2u);
    // Guards the setup: had a lower port become free between the two scans, the first expected
    // port would lie below the held ones and the test would not show any skipping.
    ASSERT_GT(expected[0], heldPorts[1]);

    ASSERT_EQ(m_binding->startStreamServer(&m_listener), 0);
    // The receive port takes the first free port and the send port the second.
    EXPECT_EQ(server().getReceivePort(), expected[0]);
    EXPECT_EQ(server().getSendPort(), expected[1]);
    const std::string id = textOf(localNode().getNodeID());
    // The start was reported before startStreamServer returned, since no poll has run yet.
    ASSERT_EQ(m_listener.started.size(), 1u);
    EXPECT_EQ(m_listener.started[0].first, "qadrtp://" + id + ":" + std::to_string(expected[0]));
    EXPECT_EQ(m_listener.started[0].second, "qadrtp://" + id + ":" + std::to_string(expected[1]));
    EXPECT_EQ(m_listener.byteOrders[0], 0);

    // Stopped, both ports are free again.
    m_binding->stopStreamServer(&m_listener);
    // Each port is bound anew, which would fail if the stopped server still held it.
    for (const std::uint16_t port : expected) {
        auto again = makeObject<NServer>(port);
        EXPECT_TRUE(again->listen(1)) << port;
    }
}

TEST_F(RemoteStreamPairConcurrency, AddressTextsParseOnlyInTheirOwnForm)
{
    const FUID node = RemoteTest::newNodeID();
    const std::string id = textOf(node);
    struct Case {
        std::string text;
        bool parses;
        std::uint16_t port;
    };
    // The port cases sit at the edges: 65535 is the largest 16-bit value, while 65536 would become
    // 0 if it were simply narrowed, and 0 itself is refused. The ID cases are one digit short, and
    // of full length with a last character that is no hexadecimal digit.
    const Case cases[] = {
        { "qadrtp://" + id + ":50002", true, 50002 },
        { "qadrtp://" + id + ":65535", true, 65535 },
        { "qadrtp://" + id + ":65536", false, 0 },
        { "qadrtp://" + id + ":0", false, 0 },
        { "qadrtp://" + id + ":", false, 0 },
        { "qadrtp://" + id + ":50002/path", false, 0 },
        { "qadrtp://" + id.substr(1) + ":50002", false, 0 },
        { "http://" + id + ":50002", false, 0 },
        { "qadrtp://" + id.substr(0, 31) + "G:50002", false, 0 },
        { "", false, 0 },
    };
    for (const Case& c : cases) {
        FUID parsed;
        std::uint16_t port = 0;
        EXPECT_EQ(Remote::parseStreamAddress(c.text.c_str(), parsed, port), c.parses) << c.text;
        // The outputs are compared after a successful parse; what a refused text leaves in them is
        // not part of this check.
        if (c.parses) {
            EXPECT_EQ(parsed, node) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
    // The opposite direction: building an address gives the same form that the parser accepts
    // above.
    EXPECT_EQ(Remote::streamAddressOf(node, 50003), "qadrtp://" + id + ":50003");
}

TEST_F(RemoteStreamPairConcurrency, TwoStreamsOfOneAddressPairAcrossTicksAndCarryBytesBothWays)
{
    auto sink = makeObject<StreamSink>();
    ASSERT_TRUE(sink->publish());
    ASSERT_EQ(m_binding->startStreamServer(&m_listener), 0);

    Peer reading(server().getReceivePort());
    ASSERT_TRUE(reading.isConnected());
    ASSERT_TRUE(pollUntil([&] { return server().getReceiveQueueSize() == 1; }));
    // Three more rounds with just one half present must not produce a connection.
    pollTimes(3);
    EXPECT_TRUE(m_listener.opened.empty());

    Peer writing(server().getSendPort());
    ASSERT_TRUE(writing.isConnected());
    // The record goes out on the socket of the send port and names this node and the published
    // sink, so the server can look the client up.
    ASSERT_TRUE(writing.send(openingRecord(localNode().getNodeID(), sink->getReference().getObjectID(), "sink")));
    ASSERT_TRUE(pollUntil([&] { return !m_listener.opened.empty(); }));
    // Pairing takes both streams out of their queues; one left behind could be matched with a
    // later peer.
    EXPECT_EQ(server().getReceiveQueueSize(), 0u);
    EXPECT_EQ(server().getSendQueueSize(), 0u);
    ASSERT_EQ(m_listener.opened.size(), 1u);
    const RecordingListener::Opened& opened = m_listener.opened[0];
    // The cast matters because the sink has two bases: its interface part may lie at another
    // address than the object, and the stored pointer is the interface one.
    EXPECT_EQ(opened.client.get(), static_cast<Remote::IStreamClient*>(sink.get()));
    EXPECT_STREQ(opened.connection->getClassName(), "NetworkConnection");

    // This side writes to the stream the peer reads, and reads what the peer writes after the record.
    ASSERT_EQ(opened.connection->getOutputStream()->write("to peer", 7), 7);
    EXPECT_EQ(reading.receive(7), "to peer");
    ASSERT_TRUE(writing.send("from peer"));
    EXPECT_EQ(readFrom(*opened.connection->getInputStream(), 9), "from peer");

    // Closing the connection has to end both sockets, which each peer then sees on its own side.
    opened.connection->close();
    EXPECT_TRUE(reading.closedWithin(3000ms));
    EXPECT_TRUE(writing.closedWithin(3000ms));
}

TEST_F(RemoteStreamPairConcurrency, StreamsOfDifferentAddressesDoNotPair)
{
    ASSERT_EQ(m_binding->startStreamServer(&m_listener), 0);
    Peer first(server().getReceivePort(), "127.0.0.1");
    ASSERT_TRUE(first.isConnected());
    Peer other(server().getSendPort(), "127.0.0.2");
    ASSERT_TRUE(other.isConnected());
    ASSERT_TRUE(other.send(openingRecord(localNode().getNodeID(), RemoteTest::newNodeID(), "")));
    // Both streams were accepted and wait in separate queues. The record has been sent already,
    // yet the count of opening reads stays 0 because reading starts with a pair.
    ASSERT_TRUE(pollUntil([&] { return server().getReceiveQueueSize() == 1 && server().getSendQueueSize() == 1; }));
    pollTimes(5);
    EXPECT_EQ(server().getOpeningReadCount(), 0u);
    EXPECT_TRUE(m_listener.opened.empty());

    // The partner of the waiting receive stream comes from its own address.
    Peer partner(server().getSendPort(), "127.0.0.1");
    ASSERT_TRUE(partner.isConnected());
    // The object ID is unknown, which does not stop the connection from being opened; it just
    // comes without a client.
    ASSERT_TRUE(partner.send(openingRecord(localNode().getNodeID(), RemoteTest::newNodeID(), "")));
    ASSERT_TRUE(pollUntil([&] { return !m_listener.opened.empty(); }));
    EXPECT_EQ(server().getReceiveQueueSize(), 0u);
    EXPECT_EQ(server().getSendQueueSize(), 1u) << "127.0.0.2 still waits";
}

TEST_F(RemoteStreamPairConcurrency, OpeningRecordsNameTheStreamClient)
{
    auto sink = makeObject<StreamSink>();
    ASSERT_TRUE(sink->publish());
    // Can be found by its ID but does not answer for the stream client interface, unlike the sink.
    auto plain = RemoteTest::publishedObject("no stream client");
    const FUID local = localNode().getNodeID();
    const FUID sinkID = sink->getReference().getObjectID();
    struct Case {
        const char* what;
        std::string record;
        bool client;
        std::string rest; // what the connection's input holds after the record
    };
    const std::string longName(2000, 'n');
    // The line-feed record has 36 bytes before the name and 5 for it, so cutting at 41 drops the
    // zero byte and leaves the line feed as the end. For the long name 1024 of 2000 bytes are
    // consumed, which leaves 976 and the zero byte in the input. The wrong magic differs from the
    // right one in its lowest byte.
    const Case cases[] = {
        { "named object", openingRecord(local, sinkID, "sink"), true, "" },
        { "empty name", openingRecord(local, sinkID, ""), true, "" },
        { "name ended by a line feed", openingRecord(local, sinkID, "sink\n").substr(0, 41), true, "" },
        { "2000-byte name cut at 1023", openingRecord(local, sinkID, longName), true, std::string(976, 'n') + '\0' },
        { "wrong magic", openingRecord(local, sinkID, "", 0x52526567), false, "" },
        { "unknown object", openingRecord(local, RemoteTest::newNodeID(), ""), false, "" },
        { "object without the interface", openingRecord(local, plain->getReference().getObjectID(), ""), false, "" },
        { "object of another node", openingRecord(RemoteTest::newNodeID(), sinkID, ""), false, "" },
    };
    ASSERT_EQ(m_binding->startStreamServer(&m_listener), 0);
    for (const Case& c : cases) {
        // The wait below ends when the list is not empty, so an entry from the previous case would
        // satisfy it at once and be checked in place of the new one.
        m_listener.opened.clear();
        Peer reading(server().getReceivePort());
        Peer writing(server().getSendPort());
        ASSERT_TRUE(reading.isConnected() && writing.isConnected()) << c.what;
        // Sent together with the record, so a reader that takes more than the record would swallow
        // these bytes and the check on the input would fail.
        ASSERT_TRUE(writing.send(c.record + "after")) << c.what;
        ASSERT_TRUE(pollUntil([&] { return !m_listener.opened.empty(); })) << c.what;
        const RecordingListener::Opened& opened = m_listener.opened[0];
        // Records that name no usable client still reach the listener, with a null client.
        // Dropping a pair is a different outcome, tested with the silent peer.
        EXPECT_EQ(opened.client != nullptr, c.client) << c.what;
        if (c.client) {
            EXPECT_EQ(opened.client.get(), static_cast<Remote::IStreamClient*>(sink.get())) << c.what;
        }
        ASSERT_NE(opened.connection, nullptr) << c.what;
        // Compared as std::string, because comparing two char pointers would compare addresses.
        // After a wrong magic the remaining input is left unchecked.
        if (c.what != std::string("wrong magic")) {
            const std::string expected = c.rest + "after";
            EXPECT_EQ(
                readFrom(*opened.connection->getInputStream(), static_cast<std::int32_t>(expected.size())), expected)
                << c.what;
        }
    }
    // 4 bytes of magic, two IDs of 16 and the zero byte of an empty name.
    EXPECT_EQ(openingRecord(local, sinkID, "").size(), 37u);
}

TEST_F(RemoteStreamPairConcurrency, SilentPeerNeverHoldsThePollAndIsDroppedAfterTheBound)
{
    // Long enough to watch the pair while it is being read, short enough to see it dropped within
    // the test.
    StreamServerInternal::openingRecordTimeoutMs = 1500;
    ASSERT_EQ(m_binding->startStreamServer(&m_listener), 0);
    Peer reading(server().getReceivePort());
    Peer writing(server().getSendPort());
    ASSERT_TRUE(reading.isConnected() && writing.isConnected());
    ASSERT_TRUE(pollUntil([&] { return server().getOpeningReadCount() == 1; }, 3000ms));

    // The record is awaited elsewhere: a poll returns while the peer is still silent.
    const auto before = std::chrono::steady_clock::now();
    m_binding->pollStreamServers();
    Services::runMainThreadPass();
    // The limit lies below the 1500 ms that the record may take, so a poll that sat waiting for
    // the silent peer would overrun it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1000ms);
    EXPECT_EQ(server().getOpeningReadCount(), 1u);

    // Polling goes on past the timeout, after which the count must fall back to 0 and both sockets
    // must end without a call to the listener.
    EXPECT_TRUE(pollUntil([&] { return server().getOpeningReadCount() == 0; }, 5000ms));
    EXPECT_TRUE(reading.closedWithin(2000ms));
    EXPECT_TRUE(writing.closedWithin(2000ms));
    EXPECT_TRUE(m_listener.opened.empty()) << "a pair without a record is dropped, not handed over";
}

TEST_F(RemoteStreamPairConcurrency, UnpairedConnectionsKeepTheQueueAtItsCap)
{
    ASSERT_EQ(m_binding->startStreamServer(&m_listener), 0);
    // Has to be at least the cap, since the last loop subtracts the cap from it in an unsigned
    // type.
    constexpr std::size_t kConnections = 200;
    std::vector<std::unique_ptr<Peer>> peers;
    for (std::size_t index = 0; index < kConnections; ++index) {
        // All connect to the receive port, so no partner exists and the streams can do nothing but
        // wait.
        peers.push_back(std::make_unique<Peer>(server().getReceivePort()));
        ASSERT_TRUE(peers.back()->isConnected()) << index;
        // Below the cap, waiting for each stream to be queued fixes the order of arrival. From the
        // cap on, connection number index pushes out the one that is a whole cap older: the first
        // one too many ends peer 0, the next one peer 1.
        if (index < StreamServerInternal::kMaxWaitingStreams)
            ASSERT_TRUE(pollUntil([&] { return server().getReceiveQueueSize() == index + 1; }, 3000ms)) << index;
        else
            ASSERT_TRUE(pollUntil(
                [&] { return peers[index - StreamServerInternal::kMaxWaitingStreams]->closedWithin(5ms); }, 3000ms))
                << "the longest waiting stream makes room: " << index;
    }
    EXPECT_EQ(server().getReceiveQueueSize(), StreamServerInternal::kMaxWaitingStreams);
    // The newest peers, as many as the cap, must still be open. Each check waits 20 ms for an end
    // that should not come.
    for (std::size_t index = kConnections - StreamServerInternal::kMaxWaitingStreams; index < kConnections; ++index)
        EXPECT_FALSE(peers[index]->closedWithin(20ms)) << "still waiting: " << index;
}

TEST_F(RemoteStreamPairConcurrency, RecordsReadAtOnceAreCapped)
{
    // Far longer than the test should take, so no silent pair times out and lowers the count while
    // the cap is being reached.
    StreamServerInternal::openingRecordTimeoutMs = 30000;
    ASSERT_EQ(m_binding->startStreamServer(&m_listener), 0);
    std::vector<std::unique_ptr<Peer>> peers;
    // The bound is inclusive, which makes one pair more than the cap.
    for (std::size_t index = 0; index <= StreamServerInternal::kMaxOpeningReads; ++index) {
        // The receive side is pushed first, so in each round the last two entries are the receive
        // socket and the send socket of the same pair.
        peers.push_back(std::make_unique<Peer>(server().getReceivePort()));
        peers.push_back(std::make_unique<Peer>(server().getSendPort()));
        ASSERT_TRUE(peers[peers.size() - 2]->isConnected() && peers.back()->isConnected()) << index;
        // Waiting until this pair is being read keeps sockets of later rounds, which share its
        // address, from mixing with it.
        if (index < StreamServerInternal::kMaxOpeningReads) {
            ASSERT_TRUE(pollUntil([&] { return server().getOpeningReadCount() == index + 1; }, 3000ms)) << index;
        }
    }
    // The pair beyond the cap is closed at once; the silent ones before it still wait.
    ASSERT_TRUE(pollUntil([&] { return peers.back()->closedWithin(5ms); }, 3000ms));
    EXPECT_TRUE(peers[peers.size() - 2]->closedWithin(1000ms));
    // Refusing the extra pair must not cost a place: the reads already under way keep the full
    // count.
    EXPECT_EQ(server().getOpeningReadCount(), StreamServerInternal::kMaxOpeningReads);
    EXPECT_FALSE(peers.front()->closedWithin(20ms));
}

TEST_F(RemoteStreamPairConcurrency, PollTimerLivesFromTheFirstServerToTheLast)
{
    RecordingListener second;
    // The timer is created with the first server, not with the binding.
    EXPECT_EQ(m_binding->getPollTimer(), nullptr);
    ASSERT_EQ(m_binding->startStreamServer(&m_listener), 0);
    Timer* timer = m_binding->getPollTimer();
    ASSERT_NE(timer, nullptr);
    ASSERT_EQ(m_binding->startStreamServer(&second), 0);
    EXPECT_EQ(m_binding->getPollTimer(), timer) << "one timer for all servers";
    // One server is left, so the timer must stay, and it must be the same object.
    m_binding->stopStreamServer(&m_listener);
    EXPECT_EQ(m_binding->getPollTimer(), timer);
    m_binding->stopStreamServer(&m_listener); // not there any more: nothing happens
    EXPECT_EQ(m_binding->getStreamServers().size(), 1u);
    m_binding->stopStreamServer(&second);
    EXPECT_EQ(m_binding->getPollTimer(), nullptr);
    EXPECT_TRUE(m_binding->getStreamServers().empty());

    // Started again, a new timer polls: a connection is accepted without any poll of the test.
    ASSERT_EQ(m_binding->startStreamServer(&m_listener), 0);
    // Checked for null alone: the earlier timer is gone, and a new one could lie at the same
    // address, so comparing pointers would prove nothing.
    ASSERT_NE(m_binding->getPollTimer(), nullptr);
    Peer waiting(server().getReceivePort());
    ASSERT_TRUE(waiting.isConnected());
    // Running the main loop lets the timer fire. The fixture's helpers would poll by themselves
    // and hide a timer that does not work.
    EXPECT_TRUE(Platform::MainRunLoop::instance().runUntil(
        [&] { return server().getReceiveQueueSize() == 1; }, std::chrono::milliseconds(5000)));
}

TEST_F(RemoteStreamPairConcurrency, StoppingClosesWaitingStreamsAndPairsBeingRead)
{
    // With this value the sockets cannot end by timeout within the 3000 ms allowed below, so their
    // end comes from stopping the server.
    StreamServerInternal::openingRecordTimeoutMs = 30000;
    ASSERT_EQ(m_binding->startStreamServer(&m_listener), 0);
    // The other address keeps this stream from pairing with the send stream, so the server holds
    // both kinds at once: one stream in the queue and one pair being read.
    Peer waiting(server().getReceivePort(), "127.0.0.2");
    Peer reading(server().getReceivePort());
    Peer writing(server().getSendPort());
    ASSERT_TRUE(waiting.isConnected() && reading.isConnected() && writing.isConnected());
    ASSERT_TRUE(pollUntil([&] { return server().getOpeningReadCount() == 1 && server().getReceiveQueueSize() == 1; }));
    m_binding->stopStreamServer(&m_listener);
    for (Peer* peer : { &waiting, &reading, &writing })
        EXPECT_TRUE(peer->closedWithin(3000ms));
    // Gives work queued before the stop a chance to run; it must not reach the listener any more.
    Services::runMainThreadPass();
    EXPECT_TRUE(m_listener.opened.empty());
}

TEST_F(RemoteStreamPairConcurrency, NullListenerAndTheBaseHandlerOfferNoServer)
{
    EXPECT_EQ(m_binding->startStreamServer(nullptr), kInvalidArgument);
    // A refused start must not leave a timer behind.
    EXPECT_EQ(m_binding->getPollTimer(), nullptr);
    auto base = makeObject<Remote::ProtocolHandler>();
    EXPECT_EQ(base->startStreamServer(&m_listener), Remote::ProtocolHandler::kNotImplemented);
    auto object = RemoteTest::publishedObject("any");
    const std::string address = "qadrtp://" + textOf(localNode().getNodeID()) + ":1";
    // Object and description are both given and the address has the right form, so the null result
    // comes from the base handler and not from a missing argument.
    ConnectionDescription description(address.c_str(), address.c_str(), 0);
    EXPECT_EQ(base->openConnection(object.get(), &description), nullptr);
}

namespace {

// Two listeners of the test standing in for a peer's stream server, and the node that names them.
class RemoteStreamPairOpenConcurrency : public RemoteStreamPairConcurrency {
protected:
    void SetUp() override
    {
        RemoteStreamPairConcurrency::SetUp();
        m_peerID = RemoteTest::newNodeID();
        m_peer = makeObject<Remote::Node>();
        m_peer->setNodeID(m_peerID);
        m_peer->setAddress("127.0.0.1:45999");
        m_directory.add(m_peer.get());
    }

    // A listener on a port the system picks.
    static IPtr<NServer> listener()
    {
        // Port 0 asks the system for a free one; getPort then tells which it was.
        auto server = makeObject<NServer>(std::uint16_t { 0 });
        EXPECT_TRUE(server->listen(4));
        return server;
    }
    // A port nothing listens on.
    static std::uint16_t refusingPort()
    {
        // Listening first makes the system choose a port that was free; closing it again leaves a
        // port where a connection attempt is refused.
        IPtr<NServer> server = listener();
        const std::uint16_t port = server->getPort();
        server->close();
        return port;
    }
    // The connection waiting on the listener, accepted; empty when none came within the bound.
    static IPtr<NStream> acceptWithin(NServer& server, std::chrono::milliseconds bound)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        // Accept is called once a connection is known to wait, so it cannot block past the bound.
        // The check comes before the deadline, so a connection already there is found even with a
        // bound of zero.
        while (!server.isConnectionWaiting()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return {};
            std::this_thread::sleep_for(5ms);
        }
        return server.accept();
    }
    std::string addressOf(std::uint16_t port) const { return Remote::streamAddressOf(m_peerID, port); }

    RemoteTest::TestDirectory m_directory;
    FUID m_peerID;
    IPtr<Remote::Node> m_peer;
};

} // namespace

TEST_F(RemoteStreamPairOpenConcurrency, OpeningRecordBytesInBothByteOrders)
{
    const FUID objectID = RemoteTest::newNodeID();
    struct Case {
        const char* name;
        std::int32_t byteOrder;
    };
    // The empty name gives the shortest record, and a named one shows where the name goes. The
    // last case repeats the empty name in the other byte order.
    for (const Case& c : { Case { "", 0 }, Case { "abc", 0 }, Case { "", 1 } }) {
        auto object = makeObject<Remote::Object>(c.name);
        // The object is not published; its reference is set by hand so that the record has to
        // carry the peer's node ID and the chosen object ID.
        object->getReference().setNodeID(m_peerID);
        object->getReference().setObjectID(objectID);
        IPtr<NServer> sendServer = listener();
        IPtr<NServer> receiveServer = listener();
        const std::string send = addressOf(sendServer->getPort());
        const std::string receive = addressOf(receiveServer->getPort());
        // The send address comes first and the receive address second, both as the serving node
        // sees them: the opener writes to the send port.
        ConnectionDescription description(send.c_str(), receive.c_str(), c.byteOrder);

        // Returns although nobody has accepted yet, because the kernel completes connections into
        // the listeners' backlog. That lets one thread open here and accept afterwards.
        IPtr<Remote::Connection> connection = m_binding->openConnection(object.get(), &description);
        ASSERT_NE(connection, nullptr) << c.name;
        IPtr<NStream> written = acceptWithin(*sendServer, 3000ms);
        IPtr<NStream> read = acceptWithin(*receiveServer, 3000ms);
        ASSERT_TRUE(written && read) << c.name;
        // 37 bytes for an empty name and 40 for "abc".
        const std::size_t size = 37 + std::strlen(c.name);
        const std::string bytes = readFrom(*written, static_cast<std::int32_t>(size));
        std::string expected = openingRecord(m_peerID, objectID, c.name);
        if (c.byteOrder != 0) {
            // Big-endian: the magic's bytes turn round, and each ID comes in its own byte order.
            expected = std::string("\x52\x52\x65\x66", 4);
            // The bytes go out in the order they are stored, without the reversal inside each
            // group that the little-endian form has.
            for (const std::uint8_t byte : m_peerID.bytes())
                expected.push_back(static_cast<char>(byte));
            for (const std::uint8_t byte : objectID.bytes())
                expected.push_back(static_cast<char>(byte));
            // The big-endian case has an empty name, so the zero byte follows the IDs directly.
            expected.push_back('\0');
        }
        EXPECT_EQ(bytes.size(), size) << c.name;
        EXPECT_EQ(bytes, expected) << c.name;
        // Both streams must keep the order of the description, as later numbers on them depend on
        // it and not just the record.
        EXPECT_EQ(connection->getOutputStream()->getByteOrder(), c.byteOrder == 0 ? 0 : 1);
        EXPECT_EQ(connection->getInputStream()->getByteOrder(), c.byteOrder == 0 ? 0 : 1);

        // The opener writes on the send stream and reads from the receive stream; nothing follows
        // the record.
        ASSERT_EQ(connection->getOutputStream()->write("next", 4), 4);
        EXPECT_EQ(readFrom(*written, 4), "next") << c.name;
        ASSERT_EQ(read->write("back", 4), 4);
        EXPECT_EQ(readFrom(*connection->getInputStream(), 4), "back");
    }
}

TEST_F(RemoteStreamPairOpenConcurrency, OpenConnectionAnswersNullAndLeavesNothingOpen)
{
    auto object = RemoteTest::publishedObject("target");
    IPtr<NServer> live = listener();
    const std::string liveAddress = addressOf(live->getPort());
    const std::string refusing = addressOf(refusingPort());
    // The port is the live one, so a connection would succeed if the unknown node were overlooked.
    const std::string unknownNode = Remote::streamAddressOf(RemoteTest::newNodeID(), live->getPort());
    struct Case {
        const char* what;
        std::string send;
        std::string receive;
        bool sendReached; // the live listener sees a connection, which must end at once
    };
    // The flags show the order of work: both addresses are resolved before anything is connected,
    // then the send stream is opened, then the receive stream. So a refusing receive port is the
    // one case where the live listener sees a connection, and a refusing send port leaves the
    // receive port untouched.
    const Case cases[] = {
        { "unknown node of the send address", unknownNode, liveAddress, false },
        { "unknown node of the receive address", liveAddress, unknownNode, false },
        { "send port refusing", refusing, liveAddress, false },
        { "receive port refusing", liveAddress, refusing, true },
        { "malformed send address", "qadrtp://peer:1", liveAddress, false },
        { "malformed receive address", liveAddress, "tcp://127.0.0.1:1", false },
    };
    for (const Case& c : cases) {
        ConnectionDescription description(c.send.c_str(), c.receive.c_str(), 0);
        EXPECT_EQ(m_binding->openConnection(object.get(), &description), nullptr) << c.what;
        // A connection that should come gets 3000 ms, while its absence is judged after 200 ms.
        // Accepting it also empties the listener for the next case.
        IPtr<NStream> arrived = acceptWithin(*live, c.sendReached ? 3000ms : 200ms);
        EXPECT_EQ(arrived != nullptr, c.sendReached) << c.what;
        if (arrived) {
            char byte = 0;
            arrived->setReadTimeoutMs(3000);
            // A result of 0 alone could be taken for a read that ran out of time, so the timeout
            // flag is checked as well: together they show that the opener closed the stream.
            EXPECT_EQ(arrived->read(&byte, 1), 0) << "ended, not left open: " << c.what;
            EXPECT_FALSE(arrived->hasTimedOut()) << c.what;
        }
    }
    // Usable by itself, so each call below fails because of its one null argument; the last check
    // shows that neither of them connected.
    ConnectionDescription good(liveAddress.c_str(), liveAddress.c_str(), 0);
    EXPECT_EQ(m_binding->openConnection(nullptr, &good), nullptr);
    EXPECT_EQ(m_binding->openConnection(object.get(), nullptr), nullptr);
    EXPECT_EQ(acceptWithin(*live, 200ms), nullptr);
}

TEST_F(RemoteStreamPairOpenConcurrency, OpenedPairReachesTheStreamClientOfTheServingNode)
{
    // This node serves and opens: its own ID names the node at 127.0.0.1.
    auto self = makeObject<Remote::Node>();
    self->setNodeID(localNode().getNodeID());
    self->setAddress("127.0.0.1:45999");
    m_directory.add(self.get());
    auto sink = makeObject<StreamSink>();
    ASSERT_TRUE(sink->publish());
    ASSERT_EQ(m_binding->startStreamServer(&m_listener), 0);
    // The listener recorded the receive address first, so the two are swapped here to match the
    // constructor, which takes the send address first.
    ConnectionDescription description(m_listener.started[0].second.c_str(), m_listener.started[0].first.c_str(), 0);

    // The server listens already, so the opener can connect and send its record before the first
    // poll accepts the streams.
    IPtr<Remote::Connection> opener = m_binding->openConnection(sink.get(), &description);
    ASSERT_NE(opener, nullptr);
    ASSERT_TRUE(pollUntil([&] { return !m_listener.opened.empty(); }));
    const RecordingListener::Opened& accepted = m_listener.opened[0];
    EXPECT_EQ(accepted.client.get(), static_cast<Remote::IStreamClient*>(sink.get()));
    // What the opener writes on the send stream is the input of the accepted side, and the answer
    // comes back over the receive stream. Two swapped streams would fail here.
    ASSERT_EQ(opener->getOutputStream()->write("there", 5), 5);
    EXPECT_EQ(readFrom(*accepted.connection->getInputStream(), 5), "there");
    ASSERT_EQ(accepted.connection->getOutputStream()->write("back", 4), 4);
    EXPECT_EQ(readFrom(*opener->getInputStream(), 4), "back");
    // Taken out while the node object, a local of this test, still exists.
    m_directory.remove(localNode().getNodeID());
}
