#include "net/websocket/ClientImpl.h"

#include "net/websocket/HYBI_17.h"
#include "support/DuplexStream.h"

#include <gtest/gtest.h>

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

} // namespace
