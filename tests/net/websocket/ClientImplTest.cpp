#include "net/websocket/ClientImpl.h"

#include "../support/Loopback.h"
#include "net/streams/NStream.h"
#include "net/websocket/HYBI_17.h"
#include "support/DuplexStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace std::chrono_literals;

using HTTP::WebSocket::ClientImpl;

namespace {

TEST(ClientImpl, AttributesAreMadeReplacedAndRemoved)
{
    auto handler = makeObject<HTTP::WebSocket::HYBI_17>();
    auto client = makeObject<ClientImpl>(nullptr, handler.get(), "/ws", nullptr, "permessage-deflate");
    auto first = makeObject<FObject>();
    auto second = makeObject<FObject>();
    EXPECT_FALSE(client->getAttribute("WebSocketNode"));
    EXPECT_EQ(client->setAttribute("WebSocketNode", first.get()), 0);
    EXPECT_EQ(client->setAttribute("WebSocketNode", second.get()), 1);
    EXPECT_EQ(client->getAttribute("WebSocketNode").get(), static_cast<FUnknown*>(second.get()));
    EXPECT_FALSE(client->getAttribute("websocketnode")); // names are case-sensitive
    EXPECT_EQ(client->setAttribute("WebSocketNode", nullptr), 0);
    EXPECT_EQ(client->setAttribute("WebSocketNode", nullptr), 1);
    EXPECT_FALSE(client->getAttribute("WebSocketNode"));

    EXPECT_STREQ(client->getPath(), "/ws");
    EXPECT_STREQ(client->getProtocol(), "");
    EXPECT_STREQ(client->getExtensions(), "permessage-deflate");
    EXPECT_EQ(client->getPeerAddress(), nullptr); // no connection behind it
    EXPECT_EQ(client->getPeerPort(), 0);
}

// The bytes the peer has been sent and not yet read, once they stop growing: the sender is then
// waiting for the peer. Zero when nothing arrived within a few seconds.
std::int32_t waitUntilTheSendIsStuck(NSocket& peer)
{
    std::int32_t previous = -1;
    for (int round = 0; round < 100; ++round) {
        std::this_thread::sleep_for(50ms);
        std::int32_t waiting = 0;
        if (peer.bytesAvailable(waiting))
            return 0;
        if (waiting > 0 && waiting == previous)
            return waiting;
        previous = waiting;
    }
    return 0;
}

// A send to a peer that does not read holds the client's lock: close ends the connection first
// instead of waiting behind it, and the send returns at once rather than at its bound.
TEST(ClientImplConcurrency, CloseDoesNotWaitBehindABlockedSend)
{
    auto [peer, accepted] = NetTestSupport::connectedPair();
    ASSERT_TRUE(peer && accepted);
    // Small buffers, so that a modest message fills them.
    ASSERT_FALSE(peer->setReceiveBufferSize(4096));
    ASSERT_FALSE(accepted->setSendBufferSize(4096));
    auto stream = makeObject<NStream>(accepted);
    constexpr auto kSendBound = 40s;
    stream->setWriteTimeoutMs(static_cast<std::int32_t>(std::chrono::milliseconds(kSendBound).count()));
    auto client = makeObject<ClientImpl>(stream.get(), makeObject<HTTP::WebSocket::HYBI_17>().get(), "/", "", "");
    std::atomic<std::int32_t> sent { -1 };
    std::thread sender([&] {
        const std::string big(4 * 1024 * 1024, 'a');
        sent = client->sendText(big.c_str());
    });
    EXPECT_GT(waitUntilTheSendIsStuck(*peer), 0) << "the send never reached the peer";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client->close(), 0);
    sender.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kSendBound / 4) << "the send waited for its bound";
    EXPECT_NE(sent.load(), 0);
    EXPECT_TRUE(client->isClosed());
    EXPECT_EQ(client->sendText("late"), 1);
}

} // namespace
