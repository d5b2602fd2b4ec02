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

// A send to a peer that does not read holds the client's lock: close ends the connection first
// instead of waiting behind it, and the send returns at once.
TEST(ClientImplConcurrency, CloseDoesNotWaitBehindABlockedSend)
{
    auto [peer, accepted] = NetTestSupport::connectedPair();
    ASSERT_TRUE(peer && accepted);
    auto stream = makeObject<NStream>(accepted);
    stream->setWriteTimeoutMs(30000);
    auto client = makeObject<ClientImpl>(stream.get(), makeObject<HTTP::WebSocket::HYBI_17>().get(), "/", "", "");
    std::atomic<bool> sending { false };
    std::atomic<std::int32_t> sent { -1 };
    std::thread sender([&] {
        const std::string big(32 * 1024 * 1024, 'a');
        sending = true;
        sent = client->sendText(big.c_str());
    });
    while (!sending)
        std::this_thread::yield();
    std::this_thread::sleep_for(300ms); // the send fills the buffers and waits for the peer
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client->close(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    sender.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "the send waited for its bound";
    EXPECT_NE(sent.load(), 0);
    EXPECT_TRUE(client->isClosed());
    EXPECT_EQ(client->sendText("late"), 1);
}

} // namespace
