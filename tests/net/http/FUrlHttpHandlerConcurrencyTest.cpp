#include "net/http/FUrlHttpHandler.h"

#include "../support/TestOrigin.h"

#include "attributes/preferences/FGlobalDefaultPool.h"
#include "net/http/HttpProxySettings.h"
#include "net/http/IHttpProxySettingsSource.h"
#include "net/urls/FUrl.h"
#include "net/urls/FUrlStream.h"

#include <gtest/gtest.h>

#include <string>

using NetTestSupport::TestOrigin;

namespace {

constexpr const char* kUserAgent = "User-Agent: Tressvale HTTP URL Handler\r\n";

std::string answer(const std::string& head, const std::string& body = {})
{
    return head + "\r\n" + body;
}

TestOrigin::Script always(std::string response)
{
    return [response](std::size_t, const std::string&) { return response; };
}

FUrlHttpHandler& httpHandlerOf(FUrl& url)
{
    EXPECT_TRUE(url.findHandler());
    return static_cast<FUrlHttpHandler&>(*url.getHandler());
}

std::string bodyOf(FUrlHttpHandler& handler, std::int32_t count)
{
    std::string body(std::size_t(count), '\0');
    auto& stream = static_cast<FUrlStream&>(*handler.getStream());
    body.resize(std::size_t(std::max(0, stream.read(body.data(), count))));
    return body;
}

class ProxySource : public IHttpProxySettingsSource {
public:
    explicit ProxySource(HttpProxySettings settings)
        : m_settings(std::move(settings))
    {
        HttpProxySettings::setSource(this);
    }
    ~ProxySource() { HttpProxySettings::setSource(nullptr); }
    HttpProxySettings getProxySettings() const override { return m_settings; }

private:
    HttpProxySettings m_settings;
};

TEST(FUrlHttpHandlerConcurrency, SendsTheRequestAndStopsAtTheBody)
{
    TestOrigin origin(always(answer("HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Type: text/plain\r\n", "hello")));
    ASSERT_NE(origin.getPort(), 0);
    FUrl url("http", "127.0.0.1", origin.getPort(), "a b.html");
    FUrlHttpHandler& handler = httpHandlerOf(url);

    ASSERT_TRUE(handler.openStream());
    EXPECT_EQ(handler.getSize(), 5);
    EXPECT_EQ(handler.getResponseHead(), "HTTP/1.0 200 OK\nContent-Length: 5\nContent-Type: text/plain\n");
    EXPECT_EQ(bodyOf(handler, 5), "hello");
    ASSERT_EQ(origin.getRequests().size(), 1u);
    EXPECT_EQ(
        origin.getRequests()[0], std::string("GET /a%20b.html HTTP/1.0\r\nHost: 127.0.0.1\r\n") + kUserAgent + "\r\n");

    // Already open: no second request.
    EXPECT_TRUE(handler.openStream());
    EXPECT_TRUE(handler.closeStream());
    EXPECT_FALSE(handler.closeStream());
    EXPECT_EQ(origin.getConnectionCount(), 1u);
}

TEST(FUrlHttpHandlerConcurrency, StatusAndFieldsDecideTheResult)
{
    struct Case {
        const char* response;
        bool opened;
        std::int64_t size;
    };
    const Case cases[] = {
        { "HTTP/1.0 200 OK\r\nCache-Control: no-cache\r\n\r\n", true, 0 },
        { "HTTP/1.0 404 Not Found\r\n\r\n", false, 0 },
        { "HTTP/1.0 500 Oops\r\nContent-Length: 3\r\n\r\n", false, 3 },
        { "HTTP/1.0 399 Odd\r\n\r\n", true, 0 },
        // A Location beside a 200 is no redirect.
        { "HTTP/1.0 200 OK\r\nLocation: /elsewhere\r\nContent-Length: 2\r\n\r\n", true, 2 },
        // No status code counts as 0; a head cut short is still a head.
        { "\r\n", true, 0 },
        { "HTTP/1.0 200 OK\r\nContent-Length: 7\r\n", true, 7 },
        { "HTTP/1.0 404 Not Found\r\n", false, 0 },
        { "", false, 0 },
        { "HTTP/1.0 200 OK\r\ncontent-length: 9\r\n\r\n", true, 0 },
        { "HTTP/1.0 200 OK\r\nContent-Length: -4\r\n\r\n", true, 0 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.response);
        TestOrigin origin(always(test.response), 1);
        FUrl url("http", "127.0.0.1", origin.getPort(), "x");
        FUrlHttpHandler& handler = httpHandlerOf(url);
        EXPECT_EQ(handler.openStream(), test.opened);
        EXPECT_EQ(handler.getSize(), test.size);
        static_cast<void>(handler.closeStream());
    }
}

TEST(FUrlHttpHandlerConcurrency, RefusesAnOverlongHead)
{
    TestOrigin origin(
        always("HTTP/1.0 200 OK\r\nX: " + std::string(FUrlHttpHandler::kMaxHeadBytes, 'a') + "\r\n\r\n"), 1);
    FUrl url("http", "127.0.0.1", origin.getPort(), "x");
    FUrlHttpHandler& handler = httpHandlerOf(url);
    EXPECT_FALSE(handler.openStream());
    EXPECT_EQ(handler.getStream(), nullptr);
}

TEST(FUrlHttpHandlerConcurrency, FollowsRedirectsToPathsAndOtherOrigins)
{
    TestOrigin target(always(answer("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n", "ok")));
    TestOrigin origin([&target](std::size_t index, const std::string&) {
        if (index == 0)
            return answer("HTTP/1.0 301 Moved\r\nLocation: /b%20c?x=1\r\n");
        return answer(
            "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:" + std::to_string(target.getPort()) + "/d\r\n");
    });
    FUrl url("http://someone:secret@127.0.0.1:" + std::to_string(origin.getPort()) + "/a");
    FUrlHttpHandler& handler = httpHandlerOf(url);

    ASSERT_TRUE(handler.openStream());
    EXPECT_EQ(bodyOf(handler, 2), "ok");
    const auto requests = origin.getRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET /b%20c?x=1 HTTP/1.0");
    ASSERT_EQ(target.getRequests().size(), 1u);
    EXPECT_EQ(target.getRequests()[0].substr(0, 19), "GET /d HTTP/1.0\r\nHo");
    // The URL now names where the resource came from, without the old credentials.
    EXPECT_EQ(url.getPort(), target.getPort());
    EXPECT_EQ(url.getUser(), "");
}

TEST(FUrlHttpHandlerConcurrency, RedirectChainsEndAtTheCap)
{
    TestOrigin origin(always(answer("HTTP/1.0 307 Again\r\nLocation: /loop\r\n")), 64);
    FUrl url("http", "127.0.0.1", origin.getPort(), "loop");
    FUrlHttpHandler& handler = httpHandlerOf(url);
    EXPECT_FALSE(handler.openStream());
    EXPECT_EQ(handler.getStream(), nullptr);
    EXPECT_EQ(origin.getRequests().size(), std::size_t(FUrlHttpHandler::kMaxRedirects + 1));
}

TEST(FUrlHttpHandlerConcurrency, HttpsIsRefusedWithoutSendingAByte)
{
    TestOrigin tlsOrigin(always("HTTP/1.0 200 OK\r\n\r\n"), 4, 2000);
    FUrl url("https", "127.0.0.1", tlsOrigin.getPort(), "secret");
    ASSERT_TRUE(url.findHandler());
    EXPECT_FALSE(url.getHandler()->openStream());

    // Nor does a redirect lead there.
    TestOrigin origin(always(answer("HTTP/1.0 302 Found\r\nLocation: https://127.0.0.1:"
                          + std::to_string(tlsOrigin.getPort()) + "/secret\r\n")),
        1);
    FUrl plain("http", "127.0.0.1", origin.getPort(), "x");
    EXPECT_FALSE(httpHandlerOf(plain).openStream());
    EXPECT_EQ(origin.getConnectionCount(), 1u);
    EXPECT_EQ(tlsOrigin.getConnectionCount(), 0u);
}

TEST(FUrlHttpHandlerConcurrency, HostsThatWouldBreakTheRequestAreRefused)
{
    TestOrigin origin(always("HTTP/1.0 200 OK\r\n\r\n"), 4, 2000);
    for (const char* host : { "127.0.0.1\r\nX-Injected: 1", "127.0.0.1 x", "" }) {
        FUrl url("http", host, origin.getPort(), "x");
        EXPECT_FALSE(httpHandlerOf(url).openStream());
    }
    EXPECT_EQ(origin.getConnectionCount(), 0u);
}

TEST(FUrlHttpHandlerConcurrency, AProxyGetsTheWholeUrlAndCredentialsOnce)
{
    TestOrigin proxy([](std::size_t index, const std::string&) {
        if (index == 0)
            return answer("HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"r\"\r\n");
        return answer("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n", "ok");
    });
    const ProxySource source({ true, "127.0.0.1", proxy.getPort(), "user", "pass word" });
    FUrl url("http", "host1", 8080, "a b.html");
    FUrlHttpHandler& handler = httpHandlerOf(url);

    ASSERT_TRUE(handler.openStream());
    EXPECT_TRUE(handler.isProxyAuthenticating());
    const auto requests = proxy.getRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(
        requests[0], std::string("GET http://host1:8080/a%20b.html HTTP/1.0\r\nHost: host1\r\n") + kUserAgent + "\r\n");
    // "user:pass word" in Base64.
    EXPECT_EQ(requests[1],
        std::string("GET http://host1:8080/a%20b.html HTTP/1.0\r\nHost: host1\r\n")
            + "Proxy-Authorization: Basic dXNlcjpwYXNzIHdvcmQ=\r\n" + kUserAgent + "\r\n");
}

TEST(FUrlHttpHandlerConcurrency, AProxyThatKeepsRefusingGetsOneRetry)
{
    TestOrigin proxy(always(answer("HTTP/1.0 407 Denied\r\nProxy-Authenticate: Basic realm=\"r\"\r\n")));
    const ProxySource source({ true, "127.0.0.1", proxy.getPort(), "user", "wrong" });
    FUrl url("http", "host1", 80, "x");
    EXPECT_FALSE(httpHandlerOf(url).openStream());
    EXPECT_EQ(proxy.getRequests().size(), 2u);
}

TEST(FUrlHttpHandlerConcurrency, OnlyAConfiguredProxyGetsCredentials)
{
    // An origin that asks like a proxy learns nothing: the answer is simply an error.
    TestOrigin origin(always(answer("HTTP/1.0 407 Denied\r\nProxy-Authenticate: Basic realm=\"r\"\r\n")));
    FUrl url("http", "127.0.0.1", origin.getPort(), "x");
    EXPECT_FALSE(httpHandlerOf(url).openStream());
    ASSERT_EQ(origin.getRequests().size(), 1u);
    EXPECT_EQ(origin.getRequests()[0].find("Proxy-Authorization"), std::string::npos);
}

TEST(FUrlHttpHandlerConcurrency, ARefusedConnectionFails)
{
    std::uint16_t port = 0;
    {
        TestOrigin closed(always(""), 0);
        port = closed.getPort();
    }
    FUrl url("http", "127.0.0.1", port, "x");
    FUrlHttpHandler& handler = httpHandlerOf(url);
    EXPECT_FALSE(handler.openStream());
    EXPECT_EQ(handler.getStream(), nullptr);
}

// An answer that fails the open is no content: a second open asks again and fails again, never
// handing out the error page.
TEST(FUrlHttpHandlerConcurrency, ASecondOpenAfterAFailedOneFailsToo)
{
    TestOrigin origin(always(answer("HTTP/1.0 404 Not Found\r\nContent-Length: 10\r\n", "error page")));
    FUrl url("http", "127.0.0.1", origin.getPort(), "x");
    FUrlHttpHandler& handler = httpHandlerOf(url);
    EXPECT_FALSE(handler.openStream());
    EXPECT_EQ(handler.getStream(), nullptr);
    EXPECT_FALSE(handler.openStream());
    EXPECT_EQ(handler.getStream(), nullptr);
    EXPECT_EQ(origin.getRequests().size(), 2u);
}

// Without an installed source the client reads the application's preference group.
TEST(FUrlHttpHandlerConcurrency, TheProxyComesFromThePreferenceGroup)
{
    FGlobalDefaultPool* pool = FGlobalDefaultPool::instance();
    ASSERT_NE(pool, nullptr);
    constexpr const char* kGroup = "HttpHandlerDefaults";
    TestOrigin proxy(always(answer("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n", "ok")));
    {
        // No group: straight to the origin (here a closed port, so the open fails).
        pool->removeGroup(kGroup);
        FUrl url("http", "127.0.0.1", 1, "x");
        EXPECT_FALSE(httpHandlerOf(url).openStream());
        EXPECT_TRUE(proxy.getRequests().empty());
    }
    ASSERT_TRUE(pool->setInt(kGroup, "Use Proxy", 1));
    ASSERT_TRUE(pool->setString(kGroup, "Proxy Host", "127.0.0.1"));
    ASSERT_TRUE(pool->setInt(kGroup, "Proxy Port", proxy.getPort()));
    ASSERT_TRUE(pool->setString(kGroup, "Proxy User", "user"));
    ASSERT_TRUE(pool->setString(kGroup, "Proxy Passwd", "pass word"));
    FUrl url("http", "host1", 8080, "a b.html");
    FUrlHttpHandler& handler = httpHandlerOf(url);
    EXPECT_TRUE(handler.openStream());
    ASSERT_EQ(proxy.getRequests().size(), 1u);
    EXPECT_EQ(proxy.getRequests()[0],
        std::string("GET http://host1:8080/a%20b.html HTTP/1.0\r\nHost: host1\r\n") + kUserAgent + "\r\n");
    const HttpProxySettings settings = HttpProxySettings::current();
    EXPECT_EQ(settings.user, "user");
    EXPECT_EQ(settings.password, "pass word");
    pool->removeGroup(kGroup);
    EXPECT_FALSE(HttpProxySettings::current().useProxy);
}

} // namespace
