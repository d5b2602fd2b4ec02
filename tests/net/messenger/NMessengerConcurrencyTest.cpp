/*
 * Tests the network messenger over real sockets, with the test playing the remote side. It builds
 * deliveries with deliveryOf, sends them with sendTo, and reads what the messenger sends with
 * receiveOneConnection. Received messages are handed to the process-wide messenger and reach the
 * fixture's probe during main-thread passes, so tests call pumpUntil and then read the shared log.
 * Presence hellos and byes travel as UDP datagrams. Tests that need a fixed port or their own
 * interfaces run in a private network namespace and are skipped where none can be set up.
 */
#include "net/messenger/NMessenger.h"

#include "../support/Loopback.h"
#include "../support/PrivateNetwork.h"
#include "files/environment/ApplicationEnvironment.h"
#include "files/streams/FMemoryStream.h"
#include "net/messenger/detail/DeliveryFormat.h"
#include "net/messenger/detail/PresenceText.h"
#include "net/streams/NBroadcastStream.h"
#include "net/urls/FUrl.h"
#include "net/urls/HostAddresses.h"
#include "net/urls/detail/Utf8Text.h"
#include "objects/CmString.h"
#include "services/MainThreadPass.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"
#include "tests/core/Eventually.h"
#include "tests/services/messages/RecordingTarget.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using Net::detail::utf8Of;
using NetTestSupport::listenOnFreePort;
using TestSupport::DeliveryLog;
using TestSupport::eventually;
using TestSupport::RecordingTarget;
using Bytes = std::vector<char>;

namespace {

// Bounds the wait for something that should happen, so only a failing test waits this long.
constexpr std::int32_t kWaitMs = 10000;

// Uses the library's own writer, both for the bytes a test sends and for those it expects. A
// change in the format would therefore pass unseen here; the size check in the first test pins the
// layout.
Bytes deliveryOf(const std::string& receiverName, const FMessage& message)
{
    FMemoryStream stream;
    static_cast<void>(Net::detail::writeDelivery(stream, receiverName, message)); // a memory stream takes all
    const auto* data = reinterpret_cast<const char*>(stream.getData());
    return { data, data + stream.getSize() };
}

// Everything one connection to the listener sends, up to the sender's end.
Bytes receiveOneConnection(NSocket& listener)
{
    if (!listener.waitReady(NSocket::WaitKind::Readable, kWaitMs))
        return {};
    IPtr<NSocket> connection = listener.accept(nullptr, nullptr, NSocket::AcceptRetry::No);
    Bytes bytes;
    // Reads at most 1 MiB. Each failure gives an empty result, which cannot equal a delivery, so
    // callers only need to compare.
    if (!connection || !Net::detail::receiveWhole(*connection, bytes, 1 << 20, kWaitMs))
        return {};
    return bytes;
}

// A connection to the loopback port that has sent the bytes; with EndWriting::Yes it has also
// said it will send no more.
enum class EndWriting { No, Yes };
IPtr<NSocket> sendTo(std::uint16_t port, const Bytes& bytes, EndWriting end = EndWriting::Yes)
{
    auto client = makeObject<NSocket>();
    if (client->create(AF_INET, SOCK_STREAM, 0) != 0 || client->connect("127.0.0.1", port) != 0)
        return {};
    // A partial send counts as a failure, since the tests depend on exactly which bytes arrive.
    if (!bytes.empty()
        && client->send(bytes.data(), static_cast<std::int32_t>(bytes.size())) != std::int64_t(bytes.size()))
        return {};
    // Closes the writing side only: the peer sees the end of the data, while this side can still
    // read and so notice when the peer closes.
    if (end == EndWriting::Yes)
        ::shutdown(static_cast<int>(client->getDescriptor()), SHUT_WR);
    return client;
}

// Whether the peer closed the connection within the bound (whatever it sent before is passed over).
bool closedByPeer(NSocket& connection)
{
    char buffer[256];
    for (int round = 0; round < 100; ++round) {
        if (!connection.waitReady(NSocket::WaitKind::Readable, kWaitMs))
            return false;
        // Zero is an orderly close and a negative result a broken connection; both mean that the
        // peer is done with it.
        if (connection.receive(buffer, sizeof buffer) <= 0)
            return true;
    }
    return false;
}

void sendDatagram(std::uint16_t port, const std::string& text)
{
    NSocket sender;
    ASSERT_EQ(sender.create(AF_INET, SOCK_DGRAM, 0), 0);
    // The size includes the NUL at the end of the text, so it is part of the datagram.
    ASSERT_EQ(sender.sendTo(text.c_str(), static_cast<std::int32_t>(text.size() + 1), htonl(INADDR_LOOPBACK), port),
        std::int64_t(text.size() + 1));
}

std::uint16_t freeUdpPort()
{
    NSocket probe;
    std::uint16_t port = 0;
    // Binding to 0 lets the system pick the port, which is then read back; a result of 0 means
    // that no port was found.
    if (probe.create(AF_INET, SOCK_DGRAM, 0) != 0 || probe.bind(0) != 0 || probe.getLocalAddress(nullptr, &port) != 0)
        return 0;
    return port;
}

// Whether a UDP socket holds the port: one without address reuse cannot bind it then.
bool udpPortTaken(std::uint16_t port)
{
    // A plain socket, with no reuse option set. Its address stays zero, the wildcard, so the bind
    // clashes with a holder of the port on any local address.
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const bool taken = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0;
    ::close(descriptor);
    return taken;
}

std::string textValue(IMessage2& message, const char* name)
{
    auto* posted = dynamic_cast<FMessage*>(&message);
    const auto* text = posted ? dynamic_cast<const CmString*>(posted->getObject(name)) : nullptr;
    // The marker keeps a missing or non-text value apart from an empty text.
    return text ? utf8Of(String(*text)) : "<none>";
}

std::string peerText(std::uint16_t port, const char* address = "127.0.0.1")
{
    return "duomp://" + std::string(address) + ":" + std::to_string(port) + "/";
}

class NMessengerConcurrency : public ::testing::Test {
protected:
    // The messenger's endpoints on loopback: ports the system picks (or the one given for
    // presence), datagrams to 127.0.0.1, a short read time-out.
    static NMessenger::Endpoints loopback(std::uint16_t presencePort = 0)
    {
        NMessenger::Endpoints endpoints;
        // With 0 the system picks the port, and tests read the real one from getStatus after
        // start.
        endpoints.messagePort = 0;
        endpoints.presencePort = presencePort;
        endpoints.presenceDestinationHostOrder = INADDR_LOOPBACK;
        // Far below kWaitMs, so a test can wait for the messenger to give up on a silent sender.
        endpoints.readTimeoutMs = 300;
        // Small enough that a message with 5000 bytes of padding goes over it.
        endpoints.maxDeliveryBytes = 4096;
        return endpoints;
    }

    // Runs delivery passes, as the main thread's timer does, until the predicate holds.
    template <typename Predicate> static bool pumpUntil(Predicate predicate)
    {
        // Each try runs a pass before it looks, so the predicate sees what that pass delivered.
        return eventually([&] {
            Services::runMainThreadPass();
            return predicate();
        });
    }

    void TearDown() override
    {
        // The process-wide messenger outlives the fixture and must not keep a pointer to a probe
        // that is about to be destroyed.
        static_cast<void>(globalMessenger()->removeReceiver("probe")); // not every test names it
    }

    DeliveryLog log;
    RecordingTarget probe { log, "probe" };
};

TEST_F(NMessengerConcurrency, DeliversThePingBytesAndDropsOnlyARefusedPeer)
{
    auto [listener, port] = listenOnFreePort();
    auto [refusing, refusedPort] = listenOnFreePort();
    ASSERT_TRUE(listener && refusing);
    // Closing the listener leaves a port number where nobody listens, so connecting to it is
    // refused.
    refusing->close();
    NMessenger messenger(loopback());
    messenger.addPeer("127.0.0.1", refusedPort);
    messenger.addPeer("127.0.0.1", port);
    // Adding a peer twice changes nothing: the list below has two entries, in the order they were
    // added.
    messenger.addPeer("127.0.0.1", port);
    ASSERT_EQ(messenger.getPeers(), (std::vector<std::string> { peerText(refusedPort), peerText(port) }));

    messenger.sendImportantMessage("kNetMessengerName", *makeObject<FMessage>("Ping"));
    const Bytes expected = deliveryOf("kNetMessengerName", FMessage("Ping"));
    // Adds up to 39 bytes: a length word, the 17 letters of the receiver name with their NUL, the
    // reserved word, then the message, in which "Ping" and its NUL take 5.
    ASSERT_EQ(expected.size(), 4u + 18 + 4 + 4 + 5 + 4);
    EXPECT_EQ(receiveOneConnection(*listener), expected);
    // The peer is dropped once its connection fails, which may be after the send call returned, so
    // the list is polled. The port is captured by a copy because it is a structured binding.
    EXPECT_TRUE(eventually([&, port = port] {
        return messenger.getPeers() == std::vector<std::string> { peerText(port) };
    })) << "the refused peer goes, the other stays";
}

TEST_F(NMessengerConcurrency, AUrlWithoutAPortReachesTheDefaultPort)
{
    // Port 6991 is the machine's to give: only inside a network namespace of the test's own.
    const auto outcome = NetTestSupport::runInPrivateNetwork([] {
        // The loopback interface of a new network namespace starts out down.
        if (std::system("ip link set lo up") != 0)
            return false;
        auto listener = makeObject<NSocket>();
        if (listener->create(AF_INET, SOCK_STREAM, 0) != 0 || listener->bind(NMessenger::kMessagePort) != 0
            || listener->listen(1) != 0)
            return false;
        NMessenger messenger(loopback());
        const FUrl url("duomp://127.0.0.1");
        // The order matters: the send must succeed first, and the system then holds the connection
        // in the listener's queue until receiveOneConnection accepts it.
        return url.getPort() == NMessenger::kMessagePort
            && messenger.sendMessageTo(url, "kNetMessengerName", *makeObject<FMessage>("Ping"))
            && receiveOneConnection(*listener) == deliveryOf("kNetMessengerName", FMessage("Ping"));
    });
    if (!outcome.ran)
        GTEST_SKIP() << outcome.skipReason;
    EXPECT_TRUE(outcome.passed);
}

TEST_F(NMessengerConcurrency, AReceivedMessageReachesItsReceiverWithTheConnectionsAddress)
{
    NMessenger messenger(loopback());
    ASSERT_TRUE(messenger.start(false));
    ASSERT_GT(messenger.getStatus(), 0);
    ASSERT_TRUE(globalMessenger()->addReceiver("probe", &probe));
    std::string address;
    std::int64_t remotePort = 0;
    std::int64_t value = 0;
    probe.onMessage = [&](IMessage2& message) {
        address = textValue(message, "kMsgRemoteIPAddr");
        static_cast<void>(message.getInt("kMsgRemotePort", remotePort));
        static_cast<void>(message.getInt("n", value));
    };

    FMessage ping("Ping");
    ping.setInt("n", 5);
    IPtr<NSocket> client = sendTo(static_cast<std::uint16_t>(messenger.getStatus()), deliveryOf("probe", ping));
    ASSERT_TRUE(client);
    std::uint16_t clientPort = 0;
    // The client's own port is what the messenger sees as the remote port of the connection.
    ASSERT_EQ(client->getLocalAddress(nullptr, &clientPort), 0);
    ASSERT_TRUE(pumpUntil([&] { return !log.take().empty(); }));
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(remotePort, clientPort);
    EXPECT_EQ(value, 5);
}

TEST_F(NMessengerConcurrency, CraftedDeliveriesAreDroppedAndTheirConnectionsClosed)
{
    NMessenger messenger(loopback());
    ASSERT_TRUE(messenger.start(false));
    const auto port = static_cast<std::uint16_t>(messenger.getStatus());
    ASSERT_TRUE(globalMessenger()->addReceiver("probe", &probe));

    const Bytes whole = deliveryOf("probe", FMessage("Ping"));
    Bytes reservedSet = whole;
    // The name record is a 4-byte length and the 6 bytes of "probe" with its NUL, so the reserved
    // word starts at byte 10. Setting one of its bytes makes it nonzero.
    reservedSet[4 + 6] = 1; // the reserved word after the name record "probe"
    Bytes longName = { '\x61', '\xEA', 0, 0 }; // 60 001
    longName.insert(longName.end(), 60000, 'n');
    longName.push_back('\0');
    // Takes the rest of the valid delivery from byte 10 on, so that only the name record differs.
    longName.insert(longName.end(), whole.begin() + 10, whole.end());
    FMessage large("Ping");
    large.setString("pad", std::string(5000, 'x').c_str());
    const std::pair<const char*, Bytes> cases[] = {
        { "reserved word set", reservedSet },
        { "60 000-byte name", longName },
        { "truncated message", Bytes(whole.begin(), whole.end() - 1) },
        { "beyond the size bound", deliveryOf("probe", large) },
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        IPtr<NSocket> client = sendTo(port, bytes);
        ASSERT_TRUE(client);
        // The client has ended its writing but keeps its reading side open, so it can tell that
        // the messenger closed the connection.
        EXPECT_TRUE(closedByPeer(*client));
    }
    // A good delivery sent after the bad ones shows that the messenger still serves, and gives the
    // log an entry to wait for.
    ASSERT_TRUE(sendTo(port, deliveryOf("probe", FMessage("Whole"))));
    std::vector<std::string> seen;
    ASSERT_TRUE(pumpUntil([&] {
        seen = log.take();
        return !seen.empty();
    }));
    EXPECT_EQ(seen, (std::vector<std::string> { "probe:Whole" })) << "nothing crafted was posted";
}

TEST_F(NMessengerConcurrency, AnIdleSenderIsClosedAfterTheReadTimeOutAndTheNextOneServed)
{
    NMessenger messenger(loopback());
    ASSERT_TRUE(messenger.start(false));
    const auto port = static_cast<std::uint16_t>(messenger.getStatus());
    ASSERT_TRUE(globalMessenger()->addReceiver("probe", &probe));
    IPtr<NSocket> idle = sendTo(port, {}, EndWriting::No);
    // Three bytes of a 4-byte length. Neither this sender nor the idle one ends its writing, so
    // only the read time-out can release them.
    IPtr<NSocket> half = sendTo(port, Bytes { 5, 0, 0 }, EndWriting::No);
    ASSERT_TRUE(idle && half);
    // Connects last. Even if the two silent senders are waited out one after the other, that takes
    // about 600 ms, well within the wait.
    ASSERT_TRUE(sendTo(port, deliveryOf("probe", FMessage("After"))));
    std::vector<std::string> seen;
    EXPECT_TRUE(pumpUntil([&] {
        for (auto& entry : log.take())
            seen.push_back(entry);
        return !seen.empty();
    }));
    EXPECT_EQ(seen, (std::vector<std::string> { "probe:After" }));
    EXPECT_TRUE(closedByPeer(*idle));
    EXPECT_TRUE(closedByPeer(*half));
}

TEST_F(NMessengerConcurrency, HellosAddPeersThatGetAnAnswerAndByesRemoveThem)
{
    // Chosen beforehand, because the test has to send its datagrams to a port number it knows.
    const std::uint16_t presencePort = freeUdpPort();
    ASSERT_NE(presencePort, 0);
    auto [peerListener, peerPort] = listenOnFreePort();
    ASSERT_TRUE(peerListener);
    NMessenger messenger(loopback(presencePort));
    DeliveryLog presenceLog;
    RecordingTarget listener { presenceLog, "listener" };
    // Registered before the start, so that no notice can come too early for it.
    ASSERT_TRUE(messenger.addListener(&listener));
    ASSERT_TRUE(messenger.start(false));
    // A second peer at the same address, there for the bye to remove: it shows that a bye goes by
    // address and port, not by address alone.
    messenger.addPeer("127.0.0.2", 7);
    // The start may return before the presence socket is bound, and a datagram sent to an unbound
    // port is lost.
    ASSERT_TRUE(eventually([&] { return udpPortTaken(presencePort); })) << "the presence listener binds its port";

    // A peer at 127.0.0.2 (the test's listener answers there too) announces itself.
    sendDatagram(presencePort, "pock...pock...TRESSVALE Peer 2.0 " + std::to_string(peerPort) + "  127.0.0.2");
    ASSERT_TRUE(pumpUntil([&] { return messenger.getPeers().size() == 2; }));
    // A new peer is answered with a message that carries the messenger's own port, so the other
    // side can add it in turn.
    FMessage answer("kSendHalloMsg");
    answer.setInt("msgPort", messenger.getStatus());
    EXPECT_EQ(receiveOneConnection(*peerListener), deliveryOf("kNetMessengerName", answer));

    // Its bye for another port removes only that peer; by then the own hello, sent before the
    // peer's datagram was read, has been heard and has added nothing. The listener's notice of the
    // bye is posted after the peer leaves the table, so it may come a pass later than that change.
    sendDatagram(presencePort, "bye byePeer 2.0 7  127.0.0.2");
    std::vector<std::string> heard;
    ASSERT_TRUE(pumpUntil([&] {
        // Entries are collected over several passes, since the two notices need not arrive in the
        // same one.
        for (std::string& entry : presenceLog.take())
            heard.push_back(std::move(entry));
        return messenger.getPeers().size() == 1 && heard.size() >= 2;
    }));
    EXPECT_EQ(messenger.getPeers(), (std::vector<std::string> { peerText(peerPort, "127.0.0.2") }));
    EXPECT_EQ(heard, (std::vector<std::string> { "listener:kNetAvailableMessage", "listener:kNetByeByeMessage" }));
    EXPECT_TRUE(messenger.removeListener(&listener));
    // The listener is declared after the messenger and so is destroyed before it. It is taken off
    // the list, the messenger is stopped, and only then are messages still waiting for it
    // cancelled; cancelling earlier would leave room for a late one.
    messenger.stop();
    globalMessenger()->cancel(&listener);
}

TEST_F(NMessengerConcurrency, HalloAnswersAndByesKeepThePeerTable)
{
    NMessenger messenger(loopback());
    const auto message = [](const char* id, const char* address, const char* portName, std::int64_t port) {
        auto made = makeObject<FMessage>(id);
        // Without an address the attribute is left out altogether, which is the case tried with
        // port 7001.
        if (address)
            made->setObject("kMsgRemoteIPAddr", makeObject<CmString>(address).get(), Ownership::Share);
        made->setInt(portName, port);
        return made;
    };
    // The messenger is never started here; messages are handed to it directly. The result says
    // whether it knows the kind of message, not whether the table changed: a repeated hello and
    // one without an address give true, and only "Other" gives false.
    EXPECT_TRUE(messenger.handleMessage(*message("kSendHalloMsg", "10.0.0.9", "msgPort", 6991)));
    EXPECT_TRUE(messenger.handleMessage(*message("kSendHalloMsg", "10.0.0.9", "msgPort", 6991)));
    EXPECT_TRUE(messenger.handleMessage(*message("kSendHalloMsg", "10.0.0.9", "msgPort", 7000)));
    EXPECT_TRUE(messenger.handleMessage(*message("kSendHalloMsg", nullptr, "msgPort", 7001)));
    EXPECT_FALSE(messenger.handleMessage(*message("Other", "10.0.0.8", "msgPort", 7002)));
    EXPECT_EQ(messenger.getPeers(), (std::vector<std::string> { "duomp://10.0.0.9:6991/", "duomp://10.0.0.9:7000/" }));
    // A hello names its port in msgPort, a bye in kMsgRemotePort. This bye removes port 7000
    // alone, and the next one names an unknown address and removes nothing.
    EXPECT_TRUE(messenger.handleMessage(*message("kNetByeByeMessage", "10.0.0.9", "kMsgRemotePort", 7000)));
    EXPECT_TRUE(messenger.handleMessage(*message("kNetByeByeMessage", "10.0.0.10", "kMsgRemotePort", 6991)));
    EXPECT_EQ(messenger.getPeers(), (std::vector<std::string> { "duomp://10.0.0.9:6991/" }));
}

TEST_F(NMessengerConcurrency, PostsWithForwardingReachEveryPeer)
{
    auto [listener, port] = listenOnFreePort();
    ASSERT_TRUE(listener);
    {
        // The inner scope ends the messenger early: while it lives it is the global net messenger
        // that forwarded posts go through, and afterwards that pointer is null again.
        NMessenger messenger(loopback());
        ASSERT_EQ(globalNetMessenger(), &messenger);
        messenger.addPeer("127.0.0.1", port);
        globalMessenger()->postToReceiver("remoteDesk", makeObject<FMessage>("Ping"), FMessenger::Forward::Yes);
        EXPECT_EQ(receiveOneConnection(*listener), deliveryOf("remoteDesk", FMessage("Ping")));
    }
    EXPECT_EQ(globalNetMessenger(), nullptr);
    globalMessenger()->postToReceiver("remoteDesk", makeObject<FMessage>("Ping"), FMessenger::Forward::Yes);
    // Waits for something that must not happen, so a passing run spends the whole time; hence the
    // short bound.
    EXPECT_FALSE(listener->waitReady(NSocket::WaitKind::Readable, 200)) << "nothing forwards once it is gone";
}

// Counts up from 100 on every tick taken.
class CountingTicks : public NTickSource {
public:
    bool takeTick(std::int64_t& tick) override
    {
        // The increment is atomic, so callers on different threads still get different ticks.
        tick = m_next++;
        return true;
    }

private:
    std::atomic<std::int64_t> m_next = 100;
};

TEST_F(NMessengerConcurrency, ATickSourceStampsSentAndReceivedMessages)
{
    NMessenger messenger(loopback());
    // Set before the start, so even the first connection finds it.
    messenger.setTickSource(makeObject<CountingTicks>());
    ASSERT_TRUE(messenger.start(false));
    ASSERT_TRUE(globalMessenger()->addReceiver("probe", &probe));
    std::int64_t sentTick = 0;
    std::int64_t receivedTick = 0;
    probe.onMessage = [&](IMessage2& message) {
        static_cast<void>(message.getInt("oTcK", sentTick));
        static_cast<void>(message.getInt("iTcK", receivedTick));
    };
    // The messenger is made its own peer, so one message passes through both its sending and its
    // receiving side and gets a tick from each.
    messenger.addPeer("127.0.0.1", static_cast<std::uint16_t>(messenger.getStatus()));
    auto ping = makeObject<FMessage>("Ping");
    messenger.sendImportantMessage("probe", *ping);
    ASSERT_TRUE(pumpUntil([&] { return !log.take().empty(); }));
    EXPECT_GE(sentTick, 100);
    EXPECT_GE(receivedTick, 100);
    EXPECT_NE(sentTick, receivedTick);
    EXPECT_FALSE(ping->hasAttribute("oTcK")) << "the caller's message is never changed";
}

TEST_F(NMessengerConcurrency, HostNameLookUpsAnswerTheRequester)
{
    NMessenger messenger(loopback());
    std::string ip;
    std::string host;
    probe.onMessage = [&](IMessage2& message) {
        // A missing attribute becomes an empty text, which then fails the comparison below.
        const char* ipText = message.getString("IP");
        const char* hostText = message.getString("Host");
        ip = ipText ? ipText : "";
        host = hostText ? hostText : "";
    };
    messenger.lookupHostName("127.0.0.1", &probe);
    ASSERT_TRUE(pumpUntil([&] { return !log.take().empty(); }));
    EXPECT_EQ(ip, "127.0.0.1");
    std::string expected;
    static_cast<void>(reverseLookup("127.0.0.1", expected)); // no name: the address
    EXPECT_EQ(host, expected);
}

// The hello of a machine with two interfaces, captured inside a network namespace of the
// test's own, where broadcasts reach only its loopback.
TEST_F(NMessengerConcurrency, TheHelloListsTheInterfaceAddressesAndParsesBack)
{
    const auto outcome = NetTestSupport::runInPrivateNetwork([] {
        // Two virtual interface pairs give the namespace two addresses to announce, and the route
        // sends broadcasts to loopback, where the capture can hear them.
        const char* setup = "ip link set lo up && ip route add 255.255.255.255/32 dev lo"
                            " && ip link add mx0 type veth peer name my0 && ip link add mx1 type veth peer name my1"
                            " && ip addr add 10.0.0.5/24 dev mx0 && ip addr add 192.168.1.7/24 dev mx1"
                            " && ip link set mx0 up && ip link set mx1 up";
        if (std::system(setup) != 0)
            return false;
        // The product name and version contain blanks on purpose: blanks separate the parts of a
        // hello, so they must come out as My_App and 1.0_beta.
        ApplicationEnvironment::instance().setProductInfo(
            ProductInfo(String("My App"), String("1.0 beta"), String(), String("Tressvale")), String("My App"));
        auto capture = makeObject<NBroadcastStream>(NBroadcastStream::Mode::Receiver);
        // Opened before the messenger starts, or its first hello could be missed.
        if (!capture->openPort(NMessenger::kPresencePort))
            return false;
        NMessenger messenger;
        // This peer is a marker that only the bye further down removes.
        messenger.addPeer("10.9.9.9", 1);
        if (!messenger.start(false) || !capture->getSocket()->waitReady(NSocket::WaitKind::Readable, kWaitMs))
            return false;
        char datagram[1024] = {};
        const std::int32_t length = capture->read(datagram, sizeof datagram);
        const std::string expected = "pock...pock...TRESSVALE My_App 1.0_beta 6991  10.0.0.5 192.168.1.7";
        // The closing NUL belongs to the datagram and is compared too. A failed read has a
        // negative length, which is raised to 0 so that the text is empty and the comparison
        // fails.
        if (std::string(datagram, static_cast<std::size_t>(std::max(length, 0))) != expected + '\0') {
            std::fprintf(stderr, "hello: %.*s\n", length, datagram);
            return false;
        }
        // Feeds the captured bytes to the reading side: the hello lists two addresses and must
        // give two messages.
        const auto parsed = Net::detail::parsePresence(std::string(datagram, std::size_t(length)), messenger.getName());
        if (!parsed || Net::detail::presenceMessages(*parsed, "10.0.0.5").size() != 2)
            return false;
        // A bye heard after the own hello: once it has removed its peer, the own hello was heard
        // too, and added nothing.
        NBroadcastStream bye(NBroadcastStream::Mode::Sender);
        const std::string byeText = "bye byeOther 1 1  10.9.9.9";
        if (!bye.openPort(NMessenger::kPresencePort)
            || bye.write(byeText.c_str(), std::int32_t(byeText.size() + 1)) <= 0)
            return false;
        const bool emptied = eventually([&] {
            Services::runMainThreadPass();
            return messenger.getPeers().empty();
        });
        // One more pass delivers anything still waiting, so a peer added late by the own hello
        // would show in the last check.
        Services::runMainThreadPass();
        return emptied && messenger.getPeers().empty();
    });
    if (!outcome.ran)
        GTEST_SKIP() << outcome.skipReason;
    EXPECT_TRUE(outcome.passed);
}

} // namespace
