/*
 * Checks how an HTTP request head is read from and written to a stream, and how its header fields
 * behave. Several tests load raw bytes into a memory stream, hand it to a request, call read and
 * compare the parsed parts; two use a connected pair instead, so that split arrival and waiting
 * count. Request and test share one stream, so the position read leaves behind decides whether the
 * body and the next request can be read in turn.
 */
#include "net/http/NHttpRequest.h"

#include "../support/Loopback.h"

#include "core/base/ClassFactory.h"
#include "files/streams/FMemoryStream.h"
#include "net/http/IResponse.h"
#include "net/http/IServer.h"
#include "net/streams/NStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using HTTP::NHttpRequest;
using Net::detail::HeadFault;
using NetTestSupport::connectedPair;
using namespace std::chrono_literals;

namespace {

IPtr<FMemoryStream> memoryStreamHolding(const std::string& bytes)
{
    // The check is an EXPECT because the ASSERT macros need a function returning void. Writing
    // leaves the position at the end, hence the rewind before the stream is handed out.
    auto stream = makeObject<FMemoryStream>();
    EXPECT_EQ(stream->writeRaw(bytes.data(), static_cast<std::int32_t>(bytes.size())),
        static_cast<std::int64_t>(bytes.size()));
    stream->rewind();
    return stream;
}

std::string readBytes(FStream& stream, std::int32_t count)
{
    std::string bytes(static_cast<std::size_t>(count), '\0');
    const std::int64_t got = stream.readRaw(bytes.data(), count);
    // A negative result is clamped to zero, since the cast would otherwise turn it into a huge
    // size. A short read gives a shorter string, which the callers' comparisons then show.
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    return bytes;
}

TEST(NHttpRequest, LeavesTheStreamAtTheBodyAndReadsPipelinedRequestsInTurn)
{
    // Host appears twice in different case and the lookup gives "x", so the first one wins and
    // case is ignored. The GET follows "hello" directly, so taking one byte too many or too few
    // would spoil the second read.
    auto stream = memoryStreamHolding("POST /echo HTTP/1.1\r\nContent-Length: 5\r\nhost: x\r\nHost: y\r\n\r\nhello"
                                      "GET /hello HTTP/1.1\r\n\r\n");
    auto first = makeObject<NHttpRequest>(stream.get());
    ASSERT_EQ(first->read(), 0);
    EXPECT_STREQ(first->getMethod(), "POST");
    EXPECT_STREQ(first->getHeader().getField("HOST"), "x");
    std::uint64_t length = 0;
    ASSERT_EQ(first->getHeader().getContentLength(length), 0);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(first->getUnreadBodyBytes(), 5u);
    EXPECT_EQ(readBytes(*stream, 3), "hel");
    // The bytes were taken from the stream, not through the request, yet its count follows: 5,
    // then 2, then 0.
    EXPECT_EQ(first->getUnreadBodyBytes(), 2u);
    EXPECT_EQ(readBytes(*stream, 2), "lo");
    EXPECT_EQ(first->getUnreadBodyBytes(), 0u);

    auto second = makeObject<NHttpRequest>(stream.get());
    ASSERT_EQ(second->read(), 0);
    EXPECT_STREQ(second->getPath(), "/hello");
    EXPECT_EQ(second->getHeader().getContentLength(length), 1);
}

TEST(NHttpRequest, HeaderFieldRules)
{
    // The line starting with a space continues X-A, the break becoming one space. X-Empty has no
    // value, so it is neither found nor written.
    auto stream = memoryStreamHolding("GET / HTTP/1.1\r\nX-A: one\r\n two\r\nX-Empty:\r\nzeta: 1\r\nAlpha: 2\r\n\r\n");
    auto request = makeObject<NHttpRequest>(stream.get());
    ASSERT_EQ(request->read(), 0);
    EXPECT_STREQ(request->getHeader().getField("x-a"), "one two");
    EXPECT_EQ(request->getHeader().getField("X-Empty"), nullptr);
    auto out = makeObject<FMemoryStream>();
    ASSERT_EQ(request->getHeader().write(*out), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out->getData()), static_cast<std::size_t>(out->getSize())),
        "ALPHA: 2\r\nX-A: one two\r\nZETA: 1\r\n");
}

TEST(NHttpRequest, MalformedAndMissingStream)
{
    EXPECT_EQ(makeObject<NHttpRequest>()->read(), NHttpRequest::kNoStream);
    // The fourth word breaks the request line; read reports only that the head is malformed, and
    // getFault tells where.
    auto stream = memoryStreamHolding("GET /a HTTP/1.1 extra\r\n\r\n");
    auto request = makeObject<NHttpRequest>(stream.get());
    EXPECT_EQ(request->read(), NHttpRequest::kMalformed);
    EXPECT_EQ(request->getFault(), HeadFault::RequestLine);
}

TEST(NHttpRequest, HeaderRefusesUnsafeFields)
{
    auto request = makeObject<NHttpRequest>();
    HTTP::IHeader& header = request->getHeader();
    // A line break in the value would start a header line of its own, so the field is refused with
    // 1 and nothing is stored.
    EXPECT_EQ(header.setField("X-Evil", "a\r\nSet-Cookie: b"), 1);
    EXPECT_EQ(header.setField("Bad Name", "v"), 1);
    EXPECT_EQ(header.setField("Good", "v"), 0);
    // A repeated name still returns 0, but the first value stays, as it does for repeated fields
    // in a head that is read.
    EXPECT_EQ(header.setField("GOOD", "w"), 0);
    EXPECT_STREQ(header.getField("good"), "v");
    EXPECT_EQ(header.getField("X-Evil"), nullptr);
}

TEST(NHttpRequest, WritesTheRequestAClientSends)
{
    auto out = makeObject<FMemoryStream>();
    auto request = makeObject<NHttpRequest>(out.get());
    request->setMethod("POST");
    request->setPath("/rpc");
    request->setVersion("HTTP/1.1");
    request->getHeader().setContentLength(3);
    ASSERT_EQ(request->write(), 0);
    out->rewind();
    auto back = makeObject<NHttpRequest>(out.get());
    ASSERT_EQ(back->read(), 0);
    EXPECT_STREQ(back->getMethod(), "POST");
    EXPECT_STREQ(back->getHeader().getField("content-length"), "3");
}

// Over a connection the head may come in pieces; the reader waits for the rest and takes nothing
// of what follows the head.
TEST(NHttpRequestConcurrency, ReadsAHeadArrivingInPiecesOverAConnection)
{
    const std::string bytes = "POST /echo HTTP/1.1\r\nContent-Length: 2\r\n\r\nokNEXT";
    // The head is 42 bytes long. The splits fall after the first byte, inside the version, just
    // before the closing blank line (40), and exactly between head and body (48 - 6 = 42).
    for (std::size_t split : { std::size_t { 1 }, std::size_t { 18 }, std::size_t { 40 }, bytes.size() - 6 }) {
        auto [client, server] = connectedPair();
        ASSERT_TRUE(client && server);
        auto stream = makeObject<NStream>(server);
        std::thread sender([&, &client = client, split] {
            static_cast<void>(client->send(bytes.data(), static_cast<std::int32_t>(split)));
            std::this_thread::sleep_for(20ms);
            static_cast<void>(client->send(bytes.data() + split, static_cast<std::int32_t>(bytes.size() - split)));
        });
        auto request = makeObject<NHttpRequest>(stream.get());
        const std::int32_t result = request->read();
        // Joining comes before the ASSERT, because a fatal failure returns at once and destroying
        // a joinable thread ends the program. It also means all the bytes have been sent before
        // the body is read.
        sender.join();
        ASSERT_EQ(result, 0) << split;
        EXPECT_EQ(readBytes(*stream, 6), "okNEXT") << split;
    }
}

TEST(NHttpRequestConcurrency, ASilentHalfRequestEndsAtTheReadTimeOut)
{
    auto [client, server] = connectedPair();
    ASSERT_TRUE(client && server);
    // The head stops inside a field name while the client stays open, so it is the time-out, not a
    // closed connection, that ends the read.
    const std::string half = "GET / HTTP/1.1\r\nHost";
    ASSERT_EQ(client->send(half.data(), static_cast<std::int32_t>(half.size())), std::int64_t(half.size()));
    auto stream = makeObject<NStream>(server);
    auto request = makeObject<NHttpRequest>(stream.get());
    request->setReadTimeoutMs(200);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(request->read(), NHttpRequest::kMalformed);
    EXPECT_EQ(request->getFault(), HeadFault::Incomplete);
    // Only a lower bound is checked, with 10 ms of slack under the 200 ms time-out, so a slow
    // machine cannot fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms);
}

} // namespace

namespace {

TEST(NHttpRequest, TheClassRegistryMakesRequestsResponsesAndDispatchers)
{
    ClassFactory* factory = ClassFactory::instance(true);
    ASSERT_NE(factory, nullptr);
    auto request = queryAs<HTTP::IRequest>(factory->createByClassId(HTTP::IRequest::iid));
    ASSERT_TRUE(request);
    // An object made by class id has had no stream passed to it, so a caller must supply one
    // before reading.
    EXPECT_EQ(request->getStream(), nullptr);
    auto other = queryAs<HTTP::IRequest>(factory->createByClassId(HTTP::IRequest::iid));
    EXPECT_NE(other.get(), request.get());
    EXPECT_TRUE(queryAs<HTTP::IResponse>(factory->createByClassId(HTTP::IResponse::iid)));
    EXPECT_TRUE(queryAs<HTTP::IServer>(factory->createByClassId(HTTP::IServer::iid)));
}

} // namespace

// A connection's requests are read into one object: after a reset nothing of the last head may
// show in the next, whatever their shapes (a stale Content-Length would frame the wrong body).
TEST(NHttpRequest, AResetRequestReadsTheNextHeadWithNothingOfTheLast)
{
    struct Case {
        const char* what;
        std::string first;
        const char* firstPath;
        std::string second;
        std::int32_t secondResult;
    };
    const std::string longFields = "User-Agent: a user agent text longer than a short string\r\n"
                                   "Accept-Language: en-GB,en;q=0.9,de;q=0.8\r\nX-Only-First: 1\r\n";
    // Each first head carries something the second lacks. The second row cuts longFields off
    // before X-Only-First, so that field must be absent after every good second head.
    const std::vector<Case> cases {
        { "more fields and a body, then fewer and none",
            "POST /first?with=a-long-query-text HTTP/1.1\r\n" + longFields + "Content-Length: 4\r\n\r\nbody",
            "/first?with=a-long-query-text", "GET /second HTTP/1.0\r\nHost: b\r\n\r\n", NHttpRequest::kOk },
        { "fewer fields, then more", "GET /first HTTP/1.1\r\nX-Only-First: 1\r\n\r\n", "/first",
            "GET /second HTTP/1.0\r\nHost: b\r\n" + longFields.substr(0, longFields.find("X-Only")) + "\r\n",
            NHttpRequest::kOk },
        { "a good head, then a malformed one",
            "POST /first HTTP/1.1\r\n" + longFields + "Content-Length: 4\r\n\r\nbody", "/first",
            "GET /second HTTP/1.0 extra\r\n\r\n", NHttpRequest::kMalformed },
    };
    for (const Case& c : cases) {
        auto stream = memoryStreamHolding(c.first + c.second);
        auto request = makeObject<NHttpRequest>(stream.get());
        ASSERT_EQ(request->read(), NHttpRequest::kOk) << c.what;
        EXPECT_STREQ(request->getPath(), c.firstPath) << c.what;
        std::uint64_t bodyLength = 0;
        // The body has to be drained first, or the next read would take "body" for the start of a
        // request line. Without a Content-Length the result is 1 and there is nothing to skip.
        if (request->getHeader().getContentLength(bodyLength) == 0)
            EXPECT_EQ(readBytes(*stream, static_cast<std::int32_t>(bodyLength)).size(), bodyLength) << c.what;

        request->reset(stream.get());
        EXPECT_EQ(request->read(), c.secondResult) << c.what;
        // What a fresh object reads from the same bytes is what the reused one must show.
        auto freshStream = memoryStreamHolding(c.second);
        auto fresh = makeObject<NHttpRequest>(freshStream.get());
        EXPECT_EQ(fresh->read(), c.secondResult) << c.what;
        EXPECT_EQ(request->getFault(), fresh->getFault()) << c.what;
        // After a malformed head only the result and the fault are compared; the parsed parts are
        // not relied on.
        if (c.secondResult != NHttpRequest::kOk)
            continue;
        EXPECT_STREQ(request->getMethod(), fresh->getMethod()) << c.what;
        EXPECT_STREQ(request->getPath(), fresh->getPath()) << c.what;
        EXPECT_STREQ(request->getVersion(), fresh->getVersion()) << c.what;
        EXPECT_EQ(request->getHeader().getField("X-Only-First"), nullptr) << c.what;
        EXPECT_EQ(request->getHeader().getContentLength(bodyLength), 1) << c.what;
        EXPECT_EQ(request->getUnreadBodyBytes(), 0u) << c.what;
        // Comparing the written headers whole also catches a leftover field that no check above
        // names.
        auto written = makeObject<FMemoryStream>();
        auto freshWritten = makeObject<FMemoryStream>();
        ASSERT_EQ(request->getHeader().write(*written), 0);
        ASSERT_EQ(fresh->getHeader().write(*freshWritten), 0);
        EXPECT_EQ(std::string(
                      reinterpret_cast<const char*>(written->getData()), static_cast<std::size_t>(written->getSize())),
            std::string(reinterpret_cast<const char*>(freshWritten->getData()),
                static_cast<std::size_t>(freshWritten->getSize())))
            << c.what;
    }
}
