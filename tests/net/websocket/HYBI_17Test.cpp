#include "net/websocket/HYBI_17.h"

#include "files/streams/FMemoryStream.h"
#include "net/http/NHttpRequest.h"
#include "net/http/NHttpResponse.h"
#include "net/websocket/ClientImpl.h"
#include "support/DuplexStream.h"
#include "support/RecordingListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using HTTP::WebSocket::ClientImpl;
using HTTP::WebSocket::HYBI_17;
using WebSocketTestSupport::DuplexStream;
using WebSocketTestSupport::RecordingListener;

namespace {

std::string contentOf(const FMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<std::size_t>(stream.getSize()));
}

IPtr<HTTP::NHttpRequest> requestFrom(const std::string& head)
{
    auto in = makeObject<FMemoryStream>();
    static_cast<void>(in->writeRaw(head.data(), static_cast<std::int32_t>(head.size())));
    in->rewind();
    auto request = makeObject<HTTP::NHttpRequest>(in.get());
    EXPECT_EQ(request->read(), 0) << head;
    return request;
}

const std::string kExampleRequest = "GET /chat HTTP/1.1\r\n"
                                    "Host: server.example.com\r\n"
                                    "Upgrade: websocket\r\n"
                                    "Connection: Upgrade\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                    "Sec-WebSocket-Version: 13\r\n";

TEST(HYBI_17, HandshakeAnswerIsByteExact)
{
    auto handler = makeObject<HYBI_17>();
    auto request = requestFrom(kExampleRequest + "Sec-WebSocket-Protocol: chat, duvevi\r\n\r\n");
    auto out = makeObject<FMemoryStream>();
    auto response = makeObject<HTTP::NHttpResponse>(out.get());
    ASSERT_EQ(response->getHeader().setField("Server", "netdemo"), 0);
    ASSERT_EQ(response->getHeader().setField("Date", "Thu, 17 Dec 2026 09:00:00 GMT"), 0);
    ASSERT_EQ(handler->handshake(request.get(), response.get()), 0);
    EXPECT_EQ(contentOf(*out),
        "HTTP/1.1 101 WebSocket Protocol Handshake\r\n"
        "CONNECTION: Upgrade\r\n"
        "DATE: Thu, 17 Dec 2026 09:00:00 GMT\r\n"
        "SEC-WEBSOCKET-ACCEPT: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"
        "SERVER: netdemo\r\n"
        "UPGRADE: websocket\r\n"
        "\r\n");
}

TEST(HYBI_17, OtherRequestsAreNotAnswered)
{
    const std::string withoutVersion = "GET /chat HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    const std::string heads[] = {
        withoutVersion + "\r\n",
        withoutVersion + "Sec-WebSocket-Version: 8\r\n\r\n",
        withoutVersion + "Sec-WebSocket-Version: 013\r\n\r\n",
        "GET /chat HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: "
        "13\r\n\r\n",
        "GET /chat HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
    };
    auto handler = makeObject<HYBI_17>();
    for (const std::string& head : heads) {
        auto request = requestFrom(head);
        auto out = makeObject<FMemoryStream>();
        auto response = makeObject<HTTP::NHttpResponse>(out.get());
        EXPECT_EQ(handler->handshake(request.get(), response.get()), 1) << head;
        EXPECT_FALSE(response->isSent()) << head;
        EXPECT_NE(response->getStatus(), 101) << head;
    }
    auto response = makeObject<HTTP::NHttpResponse>();
    EXPECT_EQ(handler->handshake(nullptr, response.get()), 2);
}

struct Connection {
    IPtr<HYBI_17> handler = makeObject<HYBI_17>();
    IPtr<DuplexStream> stream = makeObject<DuplexStream>();
    IPtr<ClientImpl> client = makeObject<ClientImpl>(stream.get(), handler.get(), "/ws", "", "");
    IPtr<RecordingListener> listener = makeObject<RecordingListener>();

    std::int32_t receive(const std::string& bytes)
    {
        stream->addInput(bytes);
        return handler->read(stream.get(), static_cast<std::int32_t>(bytes.size()), client.get(), listener.get());
    }
};

const std::string kMaskedHello("\x81\x85\x37\xfa\x21\x3d\x7f\x9f\x4d\x51\x58", 11);

TEST(HYBI_17, MaskedHelloArrivesOnceWholeOrByteByByte)
{
    Connection whole;
    EXPECT_EQ(whole.receive(kMaskedHello), 0);
    EXPECT_EQ(whole.listener->texts, std::vector<std::string> { "Hello" });
    EXPECT_EQ(whole.listener->sizes, std::vector<std::int64_t> { 6 });

    Connection pieces;
    for (std::size_t i = 0; i < kMaskedHello.size(); ++i) {
        EXPECT_EQ(pieces.receive(kMaskedHello.substr(i, 1)), 0);
        EXPECT_EQ(pieces.listener->texts.size(), i + 1 == kMaskedHello.size() ? 1u : 0u);
    }
    EXPECT_EQ(pieces.listener->texts, std::vector<std::string> { "Hello" });
    EXPECT_EQ(pieces.stream->unreadBytes(), 0u);
}

TEST(HYBI_17, ReaderAnswersAndEndings)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::int32_t result;
        std::string written;
    };
    const Case cases[] = {
        { "ping", std::string("\x89\x05Hello", 7), 0, std::string("\x8A\x05Hello", 7) },
        { "peer's close", std::string("\x88\x02\x03\xE8", 4), 1, std::string("\x88\x02\x03\xE8", 4) },
        { "invalid UTF-8", std::string("\x81\x02\xC0\x80", 4), 1, std::string("\x88\x02\x03\xEB", 4) },
        { "2^40 bytes announced", std::string("\x81\x7F\x00\x00\x01\x00\x00\x00\x00\x00", 10), 1,
            std::string("\x88\x02\x03\xF1", 4) },
        { "binary frame", std::string("\x82\x01\x00", 3), 1, "" },
        { "reserved bit", std::string("\x91\x00", 2), 1, "" },
    };
    for (const Case& c : cases) {
        Connection connection;
        EXPECT_EQ(connection.receive(c.bytes), c.result) << c.what;
        EXPECT_EQ(connection.stream->written(), c.written) << c.what;
        EXPECT_TRUE(connection.listener->texts.empty()) << c.what;
    }
}

TEST(HYBI_17, CloseCodeBelongsToItsConnection)
{
    Connection refused;
    Connection other;
    EXPECT_EQ(other.receive(kMaskedHello), 0);
    EXPECT_EQ(refused.receive(std::string("\x81\x04\xF4\x90\x80\x80", 6)), 1);
    refused.stream->clearWritten();
    EXPECT_EQ(refused.client->close(), 0);
    EXPECT_EQ(refused.stream->written(), std::string("\x88\x02\x03\xEB", 4));
    EXPECT_EQ(other.client->close(), 0);
    EXPECT_EQ(other.stream->written(), std::string("\x88\x02\x03\xE8", 4));
}

TEST(HYBI_17, SentFramesAndTheClosedClient)
{
    Connection connection;
    struct Case {
        std::size_t length;
        std::string header;
    };
    // Around each length form, and around the largest frame put together without an allocation.
    const Case cases[] = {
        { 0, std::string("\x81\x00", 2) },
        { 125, std::string("\x81\x7D", 2) },
        { 126, std::string("\x81\x7E\x00\x7E", 4) },
        { 4086, std::string("\x81\x7E\x0F\xF6", 4) },
        { 4087, std::string("\x81\x7E\x0F\xF7", 4) },
        { 65536, std::string("\x81\x7F\x00\x00\x00\x00\x00\x01\x00\x00", 10) },
        { 100000, std::string("\x81\x7F\x00\x00\x00\x00\x00\x01\x86\xA0", 10) },
    };
    for (const Case& c : cases) {
        connection.stream->clearWritten();
        std::string text(c.length, 'a');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('a' + i % 26);
        ASSERT_EQ(connection.client->sendText(text.c_str()), 0);
        EXPECT_EQ(connection.stream->written(), c.header + text) << c.length;
    }
    connection.stream->clearWritten();
    EXPECT_EQ(connection.client->sendText("\xC0\x80"), 2);
    EXPECT_EQ(connection.client->sendText(nullptr), 2);
    EXPECT_EQ(connection.stream->written(), "");

    EXPECT_EQ(connection.client->close(), 0);
    EXPECT_EQ(connection.stream->written(), std::string("\x88\x02\x03\xE8", 4));
    EXPECT_EQ(connection.client->close(), 0);
    EXPECT_EQ(connection.client->sendText("late"), 1);
    EXPECT_EQ(connection.stream->written(), std::string("\x88\x02\x03\xE8", 4));
    // After its close the reader refuses further input.
    EXPECT_EQ(connection.receive(kMaskedHello), 1);
    EXPECT_TRUE(connection.listener->texts.empty());
}

TEST(HYBI_17, FailedWriteIsReported)
{
    Connection connection;
    connection.stream->failWrites();
    EXPECT_EQ(connection.client->sendText("Hello"), HYBI_17::kWriteFailed);
}

TEST(HYBI_17Concurrency, PongWaitsForTheSenderThatHoldsTheConnection)
{
    Connection connection;
    std::atomic<bool> held = false;
    std::atomic<bool> release = false;
    std::thread sender([&] {
        std::lock_guard lock(connection.client->getSendLock());
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    // The reader does not wait for the busy connection.
    EXPECT_EQ(connection.receive(std::string("\x89\x02hi", 4)), 0);
    EXPECT_EQ(connection.stream->written(), "");
    release = true;
    sender.join();
    ASSERT_EQ(connection.client->sendText("x"), 0);
    EXPECT_EQ(connection.stream->written(), std::string("\x8A\x02hi\x81\x01x", 7));
}

// The peer calls its close clean only when our close frame answers it: a send in progress when the
// close arrives is waited for a moment, while a connection held for longer does not hold the reader.
TEST(HYBI_17Concurrency, ACloseIsAnsweredAfterTheSendInProgress)
{
    Connection connection;
    std::atomic<bool> held = false;
    std::atomic<bool> release = false;
    std::thread sender([&] {
        std::lock_guard lock(connection.client->getSendLock());
        held = true;
        while (!release)
            std::this_thread::yield();
        // The reader meets the connection held, however fast this thread runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    while (!held)
        std::this_thread::yield();
    release = true;
    EXPECT_EQ(connection.receive(std::string("\x88\x02\x03\xE8", 4)), 1);
    sender.join();
    EXPECT_EQ(connection.stream->written(), std::string("\x88\x02\x03\xE8", 4));
}

TEST(HYBI_17Concurrency, ACloseDoesNotWaitForAConnectionHeldLonger)
{
    Connection connection;
    std::atomic<bool> held = false;
    std::atomic<bool> release = false;
    std::thread sender([&] {
        std::lock_guard lock(connection.client->getSendLock());
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    // Returns although the sender never lets go until it has.
    EXPECT_EQ(connection.receive(std::string("\x88\x02\x03\xE8", 4)), 1);
    release = true;
    sender.join();
    EXPECT_EQ(connection.stream->written(), "");
}

} // namespace
