// The HTTP server under load, beside nginx: wrk drives both over loopback, one after the other in
// one run, with the same worker count, connections and reply bytes; the rates and their ratio go
// to the benchmark's counters. wrk and nginx come from the setup script; without them the
// benchmark is skipped.

#include "LoadRun.h"

#include "core/base/OneTimeProcedure.h"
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

namespace {

using LoadRun::kConnections;
using LoadRun::kSeconds;
using LoadRun::kWorkers;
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

void BM_HttpServerAgainstNginx(benchmark::State& state)
{
    if (!runInitProcedures(100)) {
        state.SkipWithError("start-up failed");
        return;
    }
    char pattern[] = "/tmp/http-load-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder(made);
    std::optional<double> own;
    std::optional<double> nginx;
    for (auto _ : state) {
        auto handler = makeObject<HelloHandler>();
        own = LoadRun::measureServer(folder, { handler.get() }, "/hello");
        nginx = LoadRun::measureNginx(folder, "    location = /hello { return 200 \"hello\\n\"; }\n", "/hello");
    }
    std::filesystem::remove_all(folder);
    static_cast<void>(runTermProcedures()); // always true
    if (!own || !nginx) {
        state.SkipWithError("wrk or nginx missing or failed (scripts/setup.sh installs them)");
        return;
    }
    state.counters["server_req_per_s"] = *own;
    state.counters["nginx_req_per_s"] = *nginx;
    state.counters["ratio"] = *own / *nginx;
    std::printf("server %.0f req/s, nginx %.0f req/s, ratio %.2f (%d workers, %d connections, %d s each)\n", *own,
        *nginx, *own / *nginx, kWorkers, kConnections, kSeconds);
}
BENCHMARK(BM_HttpServerAgainstNginx)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
