/*
 * Sends one request per table row to a freshly built redirect handler and compares the result code
 * and the written bytes. Result 0 means that the handler answered; 1 means that it wrote nothing
 * and left the request alone.
 */
#include "net/http/RedirectRequestHandler.h"

#include "../support/HandlerExchange.h"

#include <gtest/gtest.h>

using NetTestSupport::exchange;
using NetTestSupport::splitAnswer;

namespace {

IPtr<HTTP::RedirectRequestHandler> redirects()
{
    auto handler = makeObject<HTTP::RedirectRequestHandler>();
    handler->addRedirect("/", "/app/index.html");
    // Stored with a plain space, so the request for /old%20page matches only once its path has
    // been decoded.
    handler->addRedirect("/old page", "/new");
    return handler;
}

TEST(RedirectRequestHandler, AnswersSeeOtherOnTheClientsHost)
{
    struct Case {
        const char* target;
        const char* location;
    };
    // A query is carried over to the new location, and /x/../ is resolved to / before the lookup.
    const Case cases[] = {
        { "/", "http://192.168.1.2:45000/app/index.html" },
        { "/?a=1", "http://192.168.1.2:45000/app/index.html?a=1" },
        { "/old%20page", "http://192.168.1.2:45000/new" },
        { "/x/../", "http://192.168.1.2:45000/app/index.html" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.target);
        const auto answer = exchange(*redirects(), "GET", test.target, { { "Host", "192.168.1.2:45000" } }, "HTTP/1.0");
        EXPECT_EQ(answer.result, 0);
        EXPECT_EQ(splitAnswer(answer.written).first,
            std::string("HTTP/1.1 303 See Other\r\nCONNECTION: close\r\nCONTENT-LENGTH: 0\r\nLOCATION: ")
                + test.location + "\r\n\r\n");
    }
}

TEST(RedirectRequestHandler, LeavesOtherRequestsAndUncheckedHostsAlone)
{
    struct Case {
        const char* target;
        const char* host;
    };
    // The location is built from the Host field, so even the known path / gets no redirect when
    // the host is missing or holds a line break, a slash, an @ or a space.
    const Case cases[] = {
        { "/other", "host1" },
        { "/app/index.html", "host1" },
        { "/../", "host1" },
        { "/%zz", "host1" },
        { "/", nullptr },
        { "/", "host1\nX-Injected: 1" },
        { "/", "host1\r\nSet-Cookie: a=b" },
        { "/", "evil.example/path?" },
        { "/", "user@host1" },
        { "/", "host1 x" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.target);
        std::vector<std::pair<const char*, const char*>> fields;
        if (test.host)
            fields.emplace_back("Host", test.host);
        const auto answer = exchange(*redirects(), "GET", test.target, fields);
        EXPECT_EQ(answer.result, 1);
        EXPECT_EQ(answer.written, "");
        EXPECT_EQ(answer.response->getHeader().getField("Location"), nullptr);
    }
    // With no redirects added, even / with a plain host is left alone.
    EXPECT_EQ(exchange(*makeObject<HTTP::RedirectRequestHandler>(), "GET", "/", { { "Host", "h" } }).result, 1);
}

} // namespace
