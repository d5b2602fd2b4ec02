#include "net/websocket/HIXIE_76.h"

#include "files/streams/FMemoryStream.h"
#include "net/http/NHttpRequest.h"
#include "net/http/NHttpResponse.h"
#include "net/websocket/ClientImpl.h"
#include "support/DuplexStream.h"
#include "support/RecordingListener.h"

#include <gtest/gtest.h>

#include <string>

using HTTP::WebSocket::ClientImpl;
using HTTP::WebSocket::HIXIE_76;
using WebSocketTestSupport::DuplexStream;
using WebSocketTestSupport::RecordingListener;

namespace {

std::string contentOf(const FMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<std::size_t>(stream.getSize()));
}

// The draft's example handshake, with its 8 body bytes.
std::string exampleRequest(const std::string& key1)
{
    return "GET /demo HTTP/1.1\r\n"
           "Host: example.com\r\n"
           "Connection: Upgrade\r\n"
           "Sec-WebSocket-Key2: 12998 5 Y3 1  .P00\r\n"
           "Sec-WebSocket-Protocol: sample\r\n"
           "Upgrade: WebSocket\r\n"
           "Sec-WebSocket-Key1: "
        + key1
        + "\r\n"
          "Origin: http://example.com\r\n"
          "\r\n"
          "^n:ds[4U";
}

struct Handshake {
    IPtr<FMemoryStream> out = makeObject<FMemoryStream>();
    IPtr<HTTP::NHttpResponse> response = makeObject<HTTP::NHttpResponse>(out.get());
    std::int32_t result = -1;

    explicit Handshake(const std::string& requestBytes)
    {
        auto in = makeObject<FMemoryStream>();
        static_cast<void>(in->writeRaw(requestBytes.data(), static_cast<std::int32_t>(requestBytes.size())));
        in->rewind();
        auto request = makeObject<HTTP::NHttpRequest>(in.get());
        EXPECT_EQ(request->read(), 0);
        static_cast<void>(response->getHeader().setField("Server", "netdemo"));
        static_cast<void>(response->getHeader().setField("Date", "Thu, 17 Dec 2026 09:00:00 GMT"));
        result = makeObject<HIXIE_76>()->handshake(request.get(), response.get());
    }
};

TEST(HIXIE_76, ExampleHandshakeIsAnsweredByteExact)
{
    Handshake handshake(exampleRequest("4 @1  46546xW%0l 1 5"));
    ASSERT_EQ(handshake.result, 0);
    EXPECT_EQ(contentOf(*handshake.out),
        "HTTP/1.1 101 WebSocket Protocol Handshake\r\n"
        "CONNECTION: Upgrade\r\n"
        "DATE: Thu, 17 Dec 2026 09:00:00 GMT\r\n"
        "SEC-WEBSOCKET-LOCATION: ws://example.com/demo\r\n"
        "SEC-WEBSOCKET-ORIGIN: http://example.com\r\n"
        "SERVER: netdemo\r\n"
        "UPGRADE: WebSocket\r\n"
        "\r\n"
        "8jKS'y:G*Co,Wxa-");
}

TEST(HIXIE_76, UnusableKeysLeaveTheResponseUnsent)
{
    for (const char* key1 : { "46546", "1  1" }) {
        Handshake handshake(exampleRequest(key1));
        EXPECT_EQ(handshake.result, 1) << key1;
        EXPECT_FALSE(handshake.response->isSent()) << key1;
    }
}

TEST(HIXIE_76, FramesArriveAndGoOut)
{
    auto handler = makeObject<HIXIE_76>();
    auto stream = makeObject<DuplexStream>();
    auto client = makeObject<ClientImpl>(stream.get(), handler.get(), "/demo", "", "");
    auto listener = makeObject<RecordingListener>();
    const auto receive = [&](const std::string& bytes) {
        stream->addInput(bytes);
        return handler->read(stream.get(), static_cast<std::int32_t>(bytes.size()), client.get(), listener.get());
    };
    EXPECT_EQ(receive(std::string("\x00Hi", 3)), 0);
    EXPECT_EQ(receive("\xFF"), 0);
    EXPECT_EQ(receive(std::string("\x80\x02"
                                  "AB",
                  4)),
        0);
    EXPECT_EQ(listener->texts, (std::vector<std::string> { "Hi", "AB" }));
    EXPECT_EQ(listener->sizes, (std::vector<std::int64_t> { 3, 3 }));

    ASSERT_EQ(client->sendText("Hi"), 0);
    EXPECT_EQ(stream->written(), std::string("\x00Hi\xFF", 4));
    stream->clearWritten();
    EXPECT_EQ(client->sendData("x", 1), HIXIE_76::kNoBinary);
    EXPECT_EQ(stream->written(), "");
    EXPECT_EQ(client->close(), 0);
    EXPECT_EQ(stream->written(), std::string("\xFF\x00", 2));
    EXPECT_EQ(receive(std::string("\x00Hi\xFF", 4)), 1);
    EXPECT_EQ(listener->texts.size(), 2u);
}

TEST(HIXIE_76, ClosingBytesEndTheConnection)
{
    auto handler = makeObject<HIXIE_76>();
    auto stream = makeObject<DuplexStream>();
    auto client = makeObject<ClientImpl>(stream.get(), handler.get(), "/demo", "", "");
    auto listener = makeObject<RecordingListener>();
    stream->addInput(std::string("\xFF\x00", 2));
    EXPECT_EQ(handler->read(stream.get(), 2, client.get(), listener.get()), 1);
    EXPECT_EQ(handler->read(stream.get(), 0, client.get(), listener.get()), 2);
}

} // namespace
