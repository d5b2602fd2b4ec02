/*
 * Passes requests straight to a logging handler that writes to a memory stream, then compares the
 * stream's text. The first test pins the format with one request, the second lets several threads
 * share one handler and looks for mixed lines.
 */
#include "net/http/LoggingRequestHandler.h"

#include "../support/HandlerExchange.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>
#include <vector>

using NetTestSupport::exchange;

namespace {

// Must not run while a handler still writes to the stream, so the threaded test joins its workers
// first.
std::string contentOf(FMemoryStream& log)
{
    return { reinterpret_cast<const char*>(log.getData()), std::size_t(log.getSize()) };
}

TEST(LoggingRequestHandlerConcurrency, LogsTheRequestLineAndFieldsAndPassesItOn)
{
    auto log = makeObject<FMemoryStream>();
    auto handler = makeObject<HTTP::LoggingRequestHandler>(log.get());
    const auto answer = exchange(*handler, "GET", "/a?b=1", { { "Host", "h1" }, { "Accept", "*/*" } });
    EXPECT_EQ(answer.result, 1);
    EXPECT_EQ(answer.written, "");
    // Names are logged in upper case and sorted: Host was given first but comes after ACCEPT.
    EXPECT_EQ(contentOf(*log), "GET /a?b=1 HTTP/1.1\r\nACCEPT: */*\r\nHOST: h1\r\n");
}

TEST(LoggingRequestHandlerConcurrency, TheLinesOfOneRequestStayTogether)
{
    auto log = makeObject<FMemoryStream>();
    auto handler = makeObject<HTTP::LoggingRequestHandler>(log.get());
    constexpr int kThreads = 4;
    constexpr int kRequests = 50;
    std::vector<std::thread> workers;
    for (int thread = 0; thread < kThreads; ++thread) {
        workers.emplace_back([&handler, thread] {
            for (int request = 0; request < kRequests; ++request) {
                const std::string path = "/" + std::to_string(thread) + "/" + std::to_string(request);
                const std::string tag = std::to_string(thread) + "-" + std::to_string(request);
                static_cast<void>(exchange(*handler, "GET", path.c_str(), { { "X-Tag", tag.c_str() } }));
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    std::istringstream lines(contentOf(*log));
    std::string requestLine;
    std::string field;
    std::set<std::string> seen;
    // A request logs two lines, its request line and its single field, so the text is read in
    // pairs.
    while (std::getline(lines, requestLine) && std::getline(lines, field)) {
        const std::string path = requestLine.substr(4, requestLine.find(' ', 4) - 4);
        const std::string tag = field.substr(std::string("X-TAG: ").size());
        // For thread 2, request 17, the path is "/2/17" and the tag "2-17" plus the carriage
        // return that getline leaves. Without the return and with the dash replaced, both give
        // "2/17".
        EXPECT_EQ(path.substr(1), tag.substr(0, tag.size() - 1).replace(tag.find('-'), 1, "/")) << requestLine;
        seen.insert(path);
    }
    // 4 threads with 50 requests make 200 different paths; a lost entry makes the set smaller.
    EXPECT_EQ(seen.size(), std::size_t(kThreads * kRequests));
}

} // namespace
