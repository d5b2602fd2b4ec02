/*
 * Checks the socket wrapper against real kernel sockets: its error codes, byte orders, time-outs,
 * options and what closing leaves behind. The tests get a listener or a connected pair on loopback
 * from the support helpers, act on one end and observe the other, or look at the descriptor itself
 * with fcntl. Where an independent peer is wanted, nc runs as a child process. Return conventions
 * differ between methods: several give 0 or a negative code, while bytesAvailable and the option
 * setters return true for failure.
 */
#include "net/sockets/NSocket.h"

#include "../support/ChildProcess.h"
#include "../support/Loopback.h"
#include "../support/PrivateNetwork.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

using NetTestSupport::ChildProcess;
using NetTestSupport::connectedPair;
using NetTestSupport::listenOnFreePort;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t elapsedMsSince(Clock::time_point start)
{
    // The cast drops fractions: 299.9 ms counts as 299.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace

TEST(NSocket, EveryOperationWithoutSocketFailsWithNoSocket)
{
    NSocket socket;
    EXPECT_FALSE(socket.isValid());
    EXPECT_EQ(socket.connect("127.0.0.1", 9), NSocket::kNoSocket);
    EXPECT_EQ(socket.bind(0), NSocket::kNoSocket);
    EXPECT_EQ(socket.listen(1), NSocket::kNoSocket);
    // Even with retry asked for, a missing socket has to end the call, or it would loop for good.
    EXPECT_FALSE(socket.accept(nullptr, nullptr, NSocket::AcceptRetry::Yes));
    EXPECT_FALSE(socket.waitReady(NSocket::WaitKind::Readable, NSocket::kDoNotWait));
    std::int32_t count = 0;
    EXPECT_TRUE(socket.bytesAvailable(count)) << "true means the count could not be read";
    // Starts at 99 so that the 0 below proves the failed call cleared it.
    std::uint16_t port = 99;
    EXPECT_EQ(socket.getPeerAddress(nullptr, &port), NSocket::kAddressUnreadable);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(socket.getReceiveBufferSize(), 0);
    // The second argument decides what happens before create: Fail refuses and leaves the mode
    // alone, RememberForCreate stores the wish, which isNonBlocking then reports although no
    // descriptor exists yet.
    EXPECT_EQ(socket.setNonBlocking(true, NSocket::WithoutSocket::Fail), -1);
    EXPECT_FALSE(socket.isNonBlocking());
    EXPECT_EQ(socket.setNonBlocking(true, NSocket::WithoutSocket::RememberForCreate), 0);
    EXPECT_TRUE(socket.isNonBlocking());
}

TEST(NSocket, ClassRegistryMakesOneWithoutSocket)
{
    // The temporary is gone after this line, so the clone must stand by itself. It owns the object
    // that the cast pointer below refers to.
    IPtr<CmObject> clone = NSocket().clone();
    auto* socket = castObject<NSocket>(clone.get());
    ASSERT_NE(socket, nullptr);
    EXPECT_FALSE(socket->isValid());
}

TEST(NSocket, ConnectFailuresAreConnectFailed)
{
    auto [listener, port] = listenOnFreePort();
    ASSERT_TRUE(listener);
    listener->close(); // nothing listens on the port any more

    NSocket refused;
    ASSERT_EQ(refused.create(AF_INET, SOCK_STREAM, 0), 0);
    EXPECT_EQ(refused.connect("127.0.0.1", port), NSocket::kConnectFailed);
    EXPECT_TRUE(refused.isValid()) << "a failed connect leaves the socket to its owner";
    // An empty host gives the connect error, not kNoSocket, because the socket survived the
    // refusal above.
    EXPECT_EQ(refused.connect("", port), NSocket::kConnectFailed);
}

TEST(NSocket, HostNameThatDoesNotResolveIsConnectFailed)
{
    // Inside a namespace of its own, a name server look-up cannot leave the machine.
    const auto outcome = NetTestSupport::runInPrivateNetwork([] {
        // The outcome travels back as a bool, so a failed create and a wrong error code both show
        // up as not passed.
        NSocket socket;
        return socket.create(AF_INET, SOCK_STREAM, 0) == 0
            && socket.connect("no-such-host.invalid", 80) == NSocket::kConnectFailed;
    });
    // Not having run means the private network could not be set up, which says nothing about the
    // socket, so the test is skipped rather than failed.
    if (!outcome.ran)
        GTEST_SKIP() << outcome.skipReason;
    EXPECT_TRUE(outcome.passed);
}

TEST(NSocket, ConnectsByNameAndByDottedAddress)
{
    auto [listener, port] = listenOnFreePort();
    ASSERT_TRUE(listener);
    for (const char* host : { "127.0.0.1", "localhost" }) {
        SCOPED_TRACE(host);
        // A new client for each host, since a connected stream socket cannot be connected again.
        // The listener serves both turns.
        NSocket client;
        ASSERT_EQ(client.create(AF_INET, SOCK_STREAM, 0), 0);
        ASSERT_EQ(client.connect(host, port), 0);
        // connect has already returned, so the connection waits in the listener's queue and this
        // blocking accept finds it at once.
        auto accepted = listener->accept(nullptr, nullptr, NSocket::AcceptRetry::No);
        ASSERT_TRUE(accepted);
        std::uint32_t ip = 0;
        std::uint16_t peerPort = 0;
        ASSERT_EQ(accepted->getPeerAddress(&ip, &peerPort), 0);
        EXPECT_EQ(NSocket::formatAddress(ip), "127.0.0.1");
        std::uint16_t clientPort = 0;
        ASSERT_EQ(client.getLocalAddress(nullptr, &clientPort), 0);
        // Both ends must name the same number. On a little-endian machine a missed conversion
        // would show port 50000 (0xC350) as 20675 (0x50C3).
        EXPECT_EQ(peerPort, clientPort) << "ports are reported in host byte order";
    }
}

TEST(NSocket, BindOnAPortInUseIsBindFailedAndPortZeroGetsAPort)
{
    // nc holds a port; our bind to it must fail.
    auto [probe, port] = listenOnFreePort();
    ASSERT_TRUE(probe);
    probe->close();
    ChildProcess nc({ "nc", "-l", "127.0.0.1", std::to_string(port) });
    ASSERT_TRUE(nc.isStarted());
    NSocket user;
    ASSERT_EQ(user.create(AF_INET, SOCK_STREAM, 0), 0);
    bool refused = false;
    for (int attempt = 0; attempt < 200 && !refused; ++attempt) { // until nc listens, at most 2 s
        // A bind that succeeds means nc does not hold the port yet. The next attempt needs a new
        // socket because a bound one cannot be bound again.
        NSocket candidate;
        ASSERT_EQ(candidate.create(AF_INET, SOCK_STREAM, 0), 0);
        refused = candidate.bind(port) == NSocket::kBindFailed;
        if (!refused)
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(refused);

    NSocket chosen;
    ASSERT_EQ(chosen.create(AF_INET, SOCK_STREAM, 0), 0);
    ASSERT_EQ(chosen.bind(0), 0);
    std::uint16_t chosenPort = 0;
    ASSERT_EQ(chosen.getLocalAddress(nullptr, &chosenPort), 0);
    EXPECT_NE(chosenPort, 0);
}

TEST(NSocket, ReceiveZeroFillsTheRestOfTheBuffer)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    ASSERT_EQ(client->send("0123456789", 10), 10);
    ASSERT_TRUE(server->waitReady(NSocket::WaitKind::Readable, 5000));
    std::array<char, 100> buffer;
    // Filled with non-zero bytes so that the zeros checked below can only come from receive: 10
    // bytes of data, then 90 cleared ones.
    buffer.fill('\xFF');
    ASSERT_EQ(server->receive(buffer.data(), 100), 10);
    EXPECT_EQ(std::string(buffer.data(), 10), "0123456789");
    for (std::size_t index = 10; index < buffer.size(); ++index)
        ASSERT_EQ(buffer[index], 0) << "byte " << index;
    // Starts at -1 to tell a count of 0 that was really read from one that was never stored.
    std::int32_t waiting = -1;
    EXPECT_FALSE(server->bytesAvailable(waiting));
    EXPECT_EQ(waiting, 0);
}

TEST(NSocket, WaitReadyTimeOuts)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);

    auto start = Clock::now();
    EXPECT_FALSE(server->waitReady(NSocket::WaitKind::Readable, NSocket::kDoNotWait));
    // The bound is generous so that a busy machine does not fail the test, yet a poll that really
    // blocked would.
    EXPECT_LT(elapsedMsSince(start), 1000) << "a poll must not wait";

    start = Clock::now();
    EXPECT_FALSE(server->waitReady(NSocket::WaitKind::Readable, 300));
    // The 5 ms below the time-out allow for rounding to whole milliseconds and timer precision.
    EXPECT_GE(elapsedMsSince(start), 295) << "the wait lasts its time-out on a silent connection";

    // Nothing has been sent, so there is room in the send buffer and the socket is writable at
    // once.
    EXPECT_TRUE(server->waitReady(NSocket::WaitKind::Writable, NSocket::kDoNotWait));
    EXPECT_FALSE(server->waitReady(static_cast<NSocket::WaitKind>(7), 100)) << "an unknown kind never waits";

    ASSERT_EQ(client->send("x", 1), 1);
    // The endless wait is tried only after a byte was sent, so it has something to return for.
    EXPECT_TRUE(server->waitReady(NSocket::WaitKind::Readable, NSocket::kWaitForever));
}

TEST(NSocket, PeerEndCountsAsReadable)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    client->close();
    EXPECT_TRUE(server->waitReady(NSocket::WaitKind::Readable, 5000));
    char byte = 0;
    // Readable followed by a receive of 0 is how the end of the connection is told from data,
    // which gives at least 1.
    EXPECT_EQ(server->receive(&byte, 1), 0);
}

TEST(NSocket, WritingToAVanishedPeerFailsWithoutSignal)
{
    // The default action of SIGPIPE ends the process, so surviving is the proof.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    server->close();
    std::array<char, 4096> block {};
    std::int64_t result = 0;
    // The first send after the peer closed can still succeed, because the kernel just queues the
    // bytes. Later ones fail once the peer's reset has arrived, hence up to 100 tries, stopping at
    // the first negative result.
    for (int attempt = 0; attempt < 100 && result >= 0; ++attempt)
        result = client->send(block.data(), static_cast<std::int32_t>(block.size()));
    // Restored before the check, so the process-wide setting does not leak into other tests.
    std::signal(SIGPIPE, previous);
    EXPECT_LT(result, 0);
}

TEST(NSocket, DescriptorAboveTheSelectLimitStillWaits)
{
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    constexpr rlim_t kHigh = 1500;
    // A descriptor numbered 1500 needs a limit of at least 1501, as the limit is one above the
    // highest number allowed. Raising the soft limit up to the hard one takes no privilege; it
    // stays raised for the rest of the process.
    if (limit.rlim_cur < kHigh + 1) {
        if (limit.rlim_max < kHigh + 1)
            GTEST_SKIP() << "the descriptor limit (" << limit.rlim_max << ") is below " << kHigh;
        limit.rlim_cur = kHigh + 1;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    // F_DUPFD_CLOEXEC gives the lowest free number from 1500 upwards. An fd_set has room for
    // descriptors 0 to 1023, so a wait built on select could not handle this one.
    const int high = ::fcntl(static_cast<int>(server->getDescriptor()), F_DUPFD_CLOEXEC, static_cast<int>(kHigh));
    ASSERT_GE(high, 1024);
    NSocket adopted(high); // the same connection under a high number (the low one stays open, unused)

    // The silent case comes first: a wait that reported readiness for any high descriptor would
    // fail here.
    EXPECT_FALSE(adopted.waitReady(NSocket::WaitKind::Readable, 50));
    ASSERT_EQ(client->send("ping", 4), 4);
    ASSERT_TRUE(adopted.waitReady(NSocket::WaitKind::Readable, 5000));
    char text[4];
    EXPECT_EQ(adopted.receive(text, 4), 4);
    EXPECT_EQ(std::string(text, 4), "ping");
}

TEST(NSocket, CloseActsOnceAndKeepsTheDescriptorValue)
{
    NSocket socket;
    ASSERT_EQ(socket.create(AF_INET, SOCK_STREAM, 0), 0);
    const auto descriptor = socket.getDescriptor();
    socket.close();
    EXPECT_TRUE(socket.isClosed());
    EXPECT_EQ(socket.getDescriptor(), descriptor);
    // The number is free again and the next descriptor takes it; a second close must leave it.
    const int reused = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // POSIX hands out the lowest free number, so this holds as long as no other thread opens or
    // closes descriptors in between.
    ASSERT_EQ(reused, descriptor);
    socket.close();
    EXPECT_NE(::fcntl(reused, F_GETFD), -1) << "the second close closed someone else's descriptor";
    ::close(reused);
    EXPECT_EQ(socket.bind(0), NSocket::kNoSocket) << "a closed socket has no socket to use";
    EXPECT_EQ(socket.create(AF_INET, SOCK_STREAM, 0), NSocket::kNoSocket) << "a socket is not reopened";
}

TEST(NSocket, NonBlockingSocketsAndTheirAcceptedConnections)
{
    NSocket listener;
    // Set before create, so the mode has to be carried over to the new descriptor; the fcntl check
    // below asks the kernel rather than the wrapper.
    ASSERT_EQ(listener.setNonBlocking(true, NSocket::WithoutSocket::RememberForCreate), 0);
    ASSERT_EQ(listener.create(AF_INET, SOCK_STREAM, 0), 0);
    ASSERT_EQ(listener.bind(0), 0);
    ASSERT_EQ(listener.listen(4), 0);
    EXPECT_EQ(::fcntl(static_cast<int>(listener.getDescriptor()), F_GETFL) & O_NONBLOCK, O_NONBLOCK);
    EXPECT_FALSE(listener.accept(nullptr, nullptr, NSocket::AcceptRetry::No)) << "nothing waits";

    std::uint16_t port = 0;
    ASSERT_EQ(listener.getLocalAddress(nullptr, &port), 0);
    NSocket client;
    ASSERT_EQ(client.create(AF_INET, SOCK_STREAM, 0), 0);
    // Completes without an accept, because the kernel finishes the handshake for a listening
    // socket.
    ASSERT_EQ(client.connect("127.0.0.1", port), 0);
    sockaddr_storage peer {};
    // Goes in as the room available and comes back as the length of the address written, here that
    // of an IPv4 address.
    std::uint32_t peerLength = sizeof peer;
    auto accepted = listener.accept(&peer, &peerLength, NSocket::AcceptRetry::Yes);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(peerLength, sizeof(sockaddr_in));
    EXPECT_TRUE(accepted->isNonBlocking());
    // On Linux an accepted descriptor does not inherit O_NONBLOCK from its listener, so accept has
    // to pass the mode on itself.
    EXPECT_EQ(::fcntl(static_cast<int>(accepted->getDescriptor()), F_GETFL) & O_NONBLOCK, O_NONBLOCK);
}

TEST(NSocket, SocketOptions)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    EXPECT_FALSE(client->setNoDelay(true));
    EXPECT_FALSE(client->setReceiveBufferSize(65536));
    // At least, not equal: on Linux a request for 65536 is typically read back as 131072.
    EXPECT_GE(client->getReceiveBufferSize(), 65536) << "the system doubles what it is given";
    EXPECT_FALSE(client->setSendBufferSize(65536));
    EXPECT_GE(client->getSendBufferSize(), 65536);
}

TEST(NSocket, SendsToAndReceivesFromNc)
{
    // nc listens once and echoes what it got to its output; our socket is the client.
    auto [probe, port] = listenOnFreePort();
    ASSERT_TRUE(probe);
    probe->close();
    // The last argument is the text nc gets as input and so sends to whoever connects.
    ChildProcess nc({ "nc", "-l", "127.0.0.1", std::to_string(port) }, "hello from nc\n");
    ASSERT_TRUE(nc.isStarted());
    IPtr<NSocket> socket;
    bool connected = false;
    for (int attempt = 0; attempt < 300 && !connected; ++attempt) { // until nc listens, at most 3 s
        // Each attempt starts with a new socket, as the state of one whose connect failed is not
        // something to build on.
        socket = makeObject<NSocket>();
        ASSERT_EQ(socket->create(AF_INET, SOCK_STREAM, 0), 0);
        connected = socket->connect("127.0.0.1", port) == 0;
        if (!connected)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(connected);
    ASSERT_EQ(socket->send("to nc\n", 6), 6);
    ASSERT_TRUE(socket->waitReady(NSocket::WaitKind::Readable, 5000));
    char text[64];
    const auto received = socket->receive(text, sizeof text);
    ASSERT_GT(received, 0);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(received)), "hello from nc\n");
    socket->close(); // nc ends when its peer does
    static_cast<void>(nc.waitForExit(5s)); // the output tells
    // Compared after the wait for nc to exit, so that its output has had time to arrive.
    EXPECT_EQ(nc.output(), "to nc\n");
}
