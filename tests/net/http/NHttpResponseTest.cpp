/*
 * Checks the response head in both directions: building and sending one into a memory stream, and
 * reading one back while leaving the body in place. The sending tests set version, status, reason
 * and fields, call send, and compare the stream's whole content with the expected bytes. Sending
 * is a one-way step, so what is set before it goes out and what is set after it is refused or
 * ignored.
 */
#include "net/http/NHttpResponse.h"

#include "files/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using HTTP::NHttpResponse;

namespace {

std::string contentOf(const FMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<std::size_t>(stream.getSize()));
}

TEST(NHttpResponse, SendsStatusLineAndSortedUpperCaseFieldsWithDate)
{
    auto out = makeObject<FMemoryStream>();
    auto response = makeObject<NHttpResponse>(out.get());
    response->setVersion("HTTP/1.1");
    response->setStatus(400);
    response->setReason("Unknown Request");
    ASSERT_EQ(response->getHeader().setField("Server", "NHttpServerCore/1.0"), 0);
    response->setConnectionClose();
    ASSERT_TRUE(response->isConnectionClose());
    ASSERT_EQ(response->send(), 0);
    // No Date was set, so send adds one, and a pattern is needed because its value changes. The
    // fields come out sorted by name, not in the order they were set.
    const std::regex expected("HTTP/1\\.1 400 Unknown Request\r\n"
                              "CONNECTION: close\r\n"
                              "DATE: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] "
                              "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                              "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] GMT\r\n"
                              "SERVER: NHttpServerCore/1\\.0\r\n\r\n");
    EXPECT_TRUE(std::regex_match(contentOf(*out), expected)) << contentOf(*out);
}

TEST(NHttpResponse, HeadIsFixedOnceSent)
{
    auto out = makeObject<FMemoryStream>();
    auto response = makeObject<NHttpResponse>(out.get());
    response->setVersion("HTTP/1.1");
    response->setStatus(200);
    response->setReason("OK");
    // A Date set beforehand is kept by send, which lets the head be compared byte for byte.
    ASSERT_EQ(response->getHeader().setField("Date", "Tue, 15 Dec 2026 00:43:45 GMT"), 0);
    response->getHeader().setContentLength(0);
    ASSERT_EQ(response->send(), 0);
    const std::string head = "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 0\r\nDATE: Tue, 15 Dec 2026 00:43:45 GMT\r\n\r\n";
    EXPECT_EQ(contentOf(*out), head);
    EXPECT_EQ(response->getHeader().setField("X-Late", "1"), 1);
    // This call returns nothing, so the flag staying false is the sign that it had no effect after
    // send.
    response->setConnectionClose();
    EXPECT_FALSE(response->isConnectionClose());
    EXPECT_EQ(response->send(), 1);
    EXPECT_EQ(contentOf(*out), head);
}

TEST(NHttpResponse, RefusesToSendAnIncompleteOrUnsafeHead)
{
    struct Case {
        const char* what;
        const char* version;
        const char* reason;
    };
    for (const Case& c : { Case { "empty reason", "HTTP/1.1", "" }, Case { "empty version", "", "OK" },
             Case { "reason with a line break", "HTTP/1.1", "OK\r\nX: y" } }) {
        auto out = makeObject<FMemoryStream>();
        auto response = makeObject<NHttpResponse>(out.get());
        response->setVersion(c.version);
        response->setReason(c.reason);
        response->setStatus(200);
        EXPECT_EQ(response->send(), 1) << c.what;
        // The head is checked before anything is written: a refused send leaves the stream empty
        // and the response unsent, not half a head on the wire.
        EXPECT_EQ(out->getSize(), 0) << c.what;
        EXPECT_FALSE(response->isSent()) << c.what;
    }
    EXPECT_EQ(makeObject<NHttpResponse>()->send(), 1);
}

TEST(NHttpResponse, ReadsAResponseHeadAndLeavesTheBody)
{
    auto in = makeObject<FMemoryStream>();
    // The reason holds spaces, so it must run to the end of the line and not stop at the next
    // word.
    const std::string bytes = "HTTP/1.1 404 Not Found Here\r\nContent-Length: 3\r\nServer: s\r\n\r\nabc";
    ASSERT_EQ(in->writeRaw(bytes.data(), static_cast<std::int32_t>(bytes.size())), std::int64_t(bytes.size()));
    in->rewind();
    auto response = makeObject<NHttpResponse>(in.get());
    ASSERT_EQ(response->read(), 0);
    EXPECT_STREQ(response->getVersion(), "HTTP/1.1");
    EXPECT_EQ(response->getStatus(), 404);
    EXPECT_STREQ(response->getReason(), "Not Found Here");
    EXPECT_STREQ(response->getHeader().getField("server"), "s");
    // Asking for 4 bytes when 3 remain shows that the body is exactly "abc"; the zeroed last byte
    // then ends the string.
    char body[4] = {};
    EXPECT_EQ(in->readRaw(body, 4), 3);
    EXPECT_STREQ(body, "abc");
    EXPECT_EQ(makeObject<NHttpResponse>()->read(), 4);
}

} // namespace
