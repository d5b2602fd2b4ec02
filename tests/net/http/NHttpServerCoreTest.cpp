#include "net/http/NHttpServerCore.h"

#include "../support/Loopback.h"
#include "../support/TestRequestHandler.h"

#include "files/streams/FStream.h"
#include "net/http/IRequestHandler.h"
#include "net/streams/NStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using HTTP::NHttpServerCore;

namespace {

// /keep keeps the request object (as a handler finishing later would) and answers "kept"; any
// other path is answered with the path.
class KeepingHandler : public NetTestSupport::TestRequestHandler {
    DECLARE_FOBJECT_CLASS(KeepingHandler, TestRequestHandler, "KeepingHandler")

    std::int32_t handleRequest(
        HTTP::IRequest& request, HTTP::IResponse& response, bool&, HTTP::MultiThreadedServer*) override
    {
        const std::string body = std::strcmp(request.getPath(), "/keep") == 0 ? "kept" : request.getPath();
        if (body == "kept") {
            kept = &request;
            keptResponse = &response;
        }
        response.setVersion("HTTP/1.1");
        response.setStatus(200);
        response.setReason("OK");
        response.getHeader().setContentLength(body.size());
        if (response.send() != 0)
            return 4;
        const auto size = static_cast<std::int32_t>(body.size());
        return response.getStream()->writeRaw(body.data(), size) == size ? kHandled : 4;
    }

public:
    IPtr<HTTP::IRequest> kept;
    IPtr<HTTP::IResponse> keptResponse;
};

// A connection's requests are served with the same objects, except one a handler still holds:
// that one stays as the handler saw it, and the next request gets objects of its own.
TEST(NHttpServerCore, ObjectsAHandlerKeepsStayItsOwnAcrossTheConnectionsNextRequests)
{
    auto [client, server] = NetTestSupport::connectedPair();
    ASSERT_TRUE(client && server);
    auto stream = makeObject<NStream>(server);
    auto core = makeObject<NHttpServerCore>();
    auto handler = makeObject<KeepingHandler>();
    core->addRequestHandler(handler.get());
    const std::string requests = "GET /keep HTTP/1.1\r\nX-First: 1\r\n\r\n"
                                 "GET /next-one HTTP/1.1\r\nX-Second: 2\r\n\r\n"
                                 "GET /last HTTP/1.1\r\n\r\n";
    ASSERT_EQ(client->send(requests.data(), static_cast<std::int32_t>(requests.size())),
        static_cast<std::int64_t>(requests.size()));

    NHttpServerCore::Exchange exchange;
    const char* const paths[] = { "/keep", "/next-one", "/last" };
    for (const char* path : paths) {
        bool close = false;
        bool takenOver = false;
        ASSERT_EQ(core->serve(*stream, exchange, close, takenOver, nullptr), 0) << path;
        EXPECT_FALSE(close) << path;
        EXPECT_STREQ(exchange.request->getPath(), path);
        ASSERT_TRUE(handler->kept);
        // The kept objects are untouched by the requests served after theirs.
        EXPECT_STREQ(handler->kept->getPath(), "/keep") << path;
        EXPECT_STREQ(handler->kept->getHeader().getField("X-First"), "1") << path;
        EXPECT_EQ(handler->kept->getHeader().getField("X-Second"), nullptr) << path;
        EXPECT_EQ(handler->keptResponse->getStatus(), 200) << path;
        EXPECT_TRUE(handler->keptResponse->isSent()) << path;
        if (std::strcmp(path, "/keep") != 0) {
            EXPECT_NE(static_cast<HTTP::IRequest*>(exchange.request.get()), handler->kept.get()) << path;
            EXPECT_NE(static_cast<HTTP::IResponse*>(exchange.response.get()), handler->keptResponse.get()) << path;
        }
    }
    // Every answer went out before serve returned: the client takes what is waiting.
    std::string answers(4096, '\0');
    std::string received;
    for (;;) {
        const std::int64_t got = client->receiveNow(answers.data(), static_cast<std::int32_t>(answers.size()));
        if (got <= 0)
            break;
        received.append(answers.data(), static_cast<std::size_t>(got));
    }
    EXPECT_TRUE(received.ends_with("\r\n\r\n/last")) << received;
    EXPECT_NE(received.find("\r\n\r\nkept"), std::string::npos) << received;
    EXPECT_NE(received.find("\r\n\r\n/next-one"), std::string::npos) << received;
}

} // namespace
