/*
 * Checks that a broadcast stream works in one direction, set by its mode: a receiver records who
 * sent the datagram it read, and a sender turns broadcasting on. Data against the direction is
 * answered with 0, not an error. The first two tests need no broadcast route; the last sends a
 * real broadcast inside a private network namespace.
 */
#include "net/streams/NBroadcastStream.h"

#include "../support/PrivateNetwork.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Keeps the low byte of each character, which is enough for dotted addresses and other ASCII text.
// A null pointer gives an empty string.
std::string narrow(const char16_t* text)
{
    std::string narrowed;
    for (; text && *text; ++text)
        narrowed.push_back(static_cast<char>(*text));
    return narrowed;
}

} // namespace

TEST(NBroadcastStream, ReceiverRecordsTheSenderWithItsPortInNetworkOrder)
{
    // The datagram comes over loopback to the port the receiver bound on every interface.
    auto receiver = makeObject<NBroadcastStream>(NBroadcastStream::Mode::Receiver);
    ASSERT_TRUE(receiver->openPort(0));
    std::uint16_t port = 0;
    ASSERT_EQ(receiver->getSocket()->getLocalAddress(nullptr, &port), 0);

    NSocket sender;
    ASSERT_EQ(sender.create(AF_INET, SOCK_DGRAM, 0), 0);
    ASSERT_EQ(sender.bind(0), 0);
    std::uint16_t senderPort = 0;
    ASSERT_EQ(sender.getLocalAddress(nullptr, &senderPort), 0);
    // The address is passed in network byte order but the port in host order, as getLocalAddress
    // returned it.
    ASSERT_EQ(sender.sendTo("presence", 8, htonl(INADDR_LOOPBACK), port), 8);

    char buffer[4];
    // The datagram's other four bytes, "ence", are lost: a datagram socket does not keep the rest
    // for a later read.
    EXPECT_EQ(receiver->read(buffer, sizeof buffer), 4) << "a datagram is cut at the buffer's length";
    EXPECT_EQ(std::string(buffer, 4), "pres");
    EXPECT_EQ(narrow(receiver->getRemoteAddress()), "127.0.0.1");
    std::uint16_t remotePort = 0;
    ASSERT_EQ(receiver->getRemotePort(&remotePort), 0);
    // Unlike NSocket::getPeerAddress, this port is not converted. On a little-endian machine port
    // 6990 (0x1B4E) would read as 19995 (0x4E1B).
    EXPECT_EQ(remotePort, htons(senderPort));
    EXPECT_EQ(receiver->write("x", 1), 0) << "a receiver sends nothing";
}

TEST(NBroadcastStream, SenderSwitchesBroadcastOnAndReadsNothing)
{
    auto sender = makeObject<NBroadcastStream>(NBroadcastStream::Mode::Sender);
    ASSERT_TRUE(sender->openPort(6990));
    EXPECT_EQ(sender->getPort(), 6990);
    // Starts at 0, so the 1 must come from the socket. Without this option the kernel refuses to
    // send to a broadcast address.
    int broadcast = 0;
    socklen_t length = sizeof broadcast;
    ASSERT_EQ(::getsockopt(static_cast<int>(sender->getSocket()->getDescriptor()), SOL_SOCKET, SO_BROADCAST, &broadcast,
                  &length),
        0);
    EXPECT_EQ(broadcast, 1);
    char buffer[8];
    EXPECT_EQ(sender->read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(sender->close());
}

TEST(NBroadcastStream, SenderReachesAReceiverOnTheSamePort)
{
    // Only inside a network namespace of the test's own, where the one route of the broadcast
    // address leads to its private loopback.
    const auto outcome = NetTestSupport::runInPrivateNetwork([] {
        // A new namespace starts with its loopback down and without routes, so both commands must
        // succeed before anything can be sent.
        if (std::system("ip link set lo up && ip route add 255.255.255.255/32 dev lo") != 0)
            return false;
        auto receiver = makeObject<NBroadcastStream>(NBroadcastStream::Mode::Receiver);
        auto sender = makeObject<NBroadcastStream>(NBroadcastStream::Mode::Sender);
        // The receiver opens first, because a datagram that finds no bound socket is dropped. Both
        // use 6990 without getting in each other's way.
        if (!receiver->openPort(6990) || !sender->openPort(6990) || sender->write("presence", 8) != 8)
            return false;
        // Twice the size of the message, so a result of 8 is the datagram's own length and not a
        // cut.
        char buffer[16];
        std::uint16_t senderPort = 0;
        std::uint16_t reportedPort = 0;
        // The sender's port is read from its socket and not assumed to be 6990, which is where it
        // sends to.
        return receiver->read(buffer, sizeof buffer) == 8 && std::memcmp(buffer, "presence", 8) == 0
            && sender->getSocket()->getLocalAddress(nullptr, &senderPort) == 0
            && receiver->getRemotePort(&reportedPort) == 0 && reportedPort == htons(senderPort);
    });
    if (!outcome.ran)
        GTEST_SKIP() << outcome.skipReason;
    EXPECT_TRUE(outcome.passed);
}
