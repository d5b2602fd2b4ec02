// The HTTP server under load, beside nginx: wrk drives both over loopback in turns in one run, with
// the same worker count, connections and reply bytes; the medians of the rates and of the CPU time
// per request, their spread and the ratios are printed and go to the benchmark's counters. wrk and
// nginx come from the setup script; without them the benchmark fails.

#include "LoadRun.h"

#include "files/streams/FStream.h"
#include "net/http/IHeader.h"
#include "net/http/IRequest.h"
#include "net/http/IRequestHandler.h"
#include "net/http/IResponse.h"
#include "net/http/MultiThreadedServer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kReply = "hello\n";

class HelloHandler : public FObject, public HTTP::IRequestHandler {
    DECLARE_FOBJECT_CLASS(HelloHandler, FObject, "HelloHandler")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<HTTP::IRequestHandler>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    std::int32_t handleRequest(HTTP::IRequest&, HTTP::IResponse& response, bool&, HTTP::MultiThreadedServer*) override
    {
        response.setVersion("HTTP/1.1");
        response.setStatus(200);
        response.setReason("OK");
        response.getHeader().setContentLength(kReply.size());
        static_cast<void>(response.getHeader().setField("Content-Type", "text/plain")); // fixed, valid
        if (response.send() != 0)
            return 4;
        const auto size = static_cast<std::int32_t>(kReply.size());
        return response.getStream()->writeRaw(kReply.data(), size) == size ? kHandled : 4;
    }
};

// The 6-byte reply from this server and from nginx, each connection kept alive or a new one for
// every request (then accepting, the first wait for a head and the close count as much as the
// request).
void measureHelloAgainstNginx(benchmark::State& state, bool newConnectionEach)
{
    const std::string name = newConnectionEach ? "HTTP new connections: " : "HTTP load: ";
    if (const std::string missing = LoadRun::startUp(true); !missing.empty()) {
        LoadRun::fail(state, name + missing);
        return;
    }
    char pattern[] = "/tmp/http-load-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        LoadRun::fail(state, name + "no temporary folder");
        LoadRun::shutDown();
        return;
    }
    const std::filesystem::path folder(made);
    LoadRun::Series series;
    std::vector<LoadRun::Target> targets;
    for (auto _ : state) {
        const auto pinned = LoadRun::pinServers();
        auto handler = makeObject<HelloHandler>();
        LoadRun::OwnServer own({ handler.get() });
        LoadRun::Nginx nginx(folder, "    location = /hello { return 200 \"hello\\n\"; }\n");
        targets = { { "server", own.getPort(), "/hello", 0, newConnectionEach },
            { "nginx", nginx.getPort(), "/hello", nginx.getPid(), newConnectionEach } };
        series = LoadRun::alternate(folder, targets);
    }
    std::filesystem::remove_all(folder);
    LoadRun::shutDown();
    if (!series.failure.empty()) {
        LoadRun::fail(state, name + series.failure);
        return;
    }
    LoadRun::report(state,
        newConnectionEach ? "6-byte reply, a new connection per request" : "6-byte reply over keep-alive", targets,
        series);
}

void BM_HttpServerAgainstNginx(benchmark::State& state)
{
    measureHelloAgainstNginx(state, false);
}
BENCHMARK(BM_HttpServerAgainstNginx)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HttpNewConnectionAgainstNginx(benchmark::State& state)
{
    measureHelloAgainstNginx(state, true);
}
BENCHMARK(BM_HttpNewConnectionAgainstNginx)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
