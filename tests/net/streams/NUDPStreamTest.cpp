/*
 * Connects an NUDPStream to a plain datagram socket on loopback and sends both ways, checking that
 * message boundaries survive the stream interface. The peer binds first because the stream needs
 * its port, and the stream's own port is then the address for the replies.
 */
#include "net/streams/NUDPStream.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

TEST(NUDPStream, ConnectedDatagramsBothWays)
{
    NSocket peer;
    ASSERT_EQ(peer.create(AF_INET, SOCK_DGRAM, 0), 0);
    ASSERT_EQ(peer.bind(0), 0);
    std::uint16_t peerPort = 0;
    ASSERT_EQ(peer.getLocalAddress(nullptr, &peerPort), 0);

    auto stream = makeObject<NUDPStream>();
    ASSERT_TRUE(stream->open("127.0.0.1", peerPort, 0));
    std::uint16_t remotePort = 0;
    ASSERT_EQ(stream->getRemotePort(&remotePort), 0);
    EXPECT_EQ(remotePort, peerPort);
    std::uint16_t localPort = 0;
    ASSERT_EQ(stream->getLocalPort(&localPort), 0);
    ASSERT_NE(localPort, 0);

    ASSERT_EQ(stream->write("one datagram", 12), 12);
    ASSERT_TRUE(peer.waitReady(NSocket::WaitKind::Readable, 5000));
    char buffer[64];
    ASSERT_EQ(peer.receive(buffer, sizeof buffer), 12);
    EXPECT_EQ(std::string(buffer, 12), "one datagram");

    ASSERT_EQ(peer.sendTo("first", 5, htonl(INADDR_LOOPBACK), localPort), 5);
    ASSERT_EQ(peer.sendTo("second", 6, htonl(INADDR_LOOPBACK), localPort), 6);
    ASSERT_TRUE(stream->waitInput(5000));
    // Both datagrams would fit the 64-byte buffer, yet the read stops after the first instead of
    // filling up as on a TCP stream. The position still adds them: 5 + 6 = 11.
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 5) << "one datagram per read";
    EXPECT_EQ(std::string(buffer, 5), "first");
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 6);
    EXPECT_EQ(stream->tell(), 11);
}
