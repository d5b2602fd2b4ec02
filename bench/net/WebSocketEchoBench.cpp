// The WebSocket echo of this server beside a Node ws echo server (tests/peers/node, installed by
// the setup script), in one run over loopback: the same load (EchoLoad) with 1 and with 64 clients
// is put on each in turn, and the round-trip latencies (p50, p99), the echoes per second and their
// ratios, this server over Node's, are printed. Without Node's peer the benchmark fails.

#include "LoadRun.h"
#include "WebSocketEchoLoad.h"

#include "core/base/OneTimeProcedure.h"
#include "net/websocket/Client.h"
#include "net/websocket/HYBI_17.h"
#include "net/websocket/Listener.h"
#include "net/websocket/Message.h"
#include "net/websocket/RequestHandlerImpl.h"
#include "services/ServicesLibrary.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr std::size_t kMessageBytes = 64;
constexpr std::chrono::seconds kDuration { 3 };

class EchoListener : public FObject, public HTTP::WebSocket::Listener {
    DECLARE_FOBJECT_CLASS(EchoListener, FObject, "EchoListener")
    DECLARE_FOBJECT_REFCOUNT(FObject)

public:
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<HTTP::WebSocket::Listener>(this, iid, object))
            return kResultOk;
        return FObject::queryInterface(iid, object);
    }
    std::int32_t acceptClient(HTTP::WebSocket::Client*) override { return kAccept; }
    void messageReceived(HTTP::WebSocket::Message* message) override
    {
        // A failed echo shows as a failed load run.
        static_cast<void>(message->getClient()->sendText(message->getText()));
    }
    void clientClosed(HTTP::WebSocket::Client*) override { }
};

std::optional<EchoLoad::Figures> measureServer(int clients)
{
    auto webSockets = makeObject<HTTP::WebSocket::RequestHandlerImpl>();
    webSockets->addProtocolHandler(makeObject<HTTP::WebSocket::HYBI_17>().get());
    auto echo = makeObject<EchoListener>();
    webSockets->addListener(echo.get());
    std::optional<EchoLoad::Figures> figures;
    static_cast<void>(LoadRun::withServer({ webSockets.get() },
        [&](std::uint16_t port) { figures = EchoLoad::run(port, clients, kMessageBytes, kDuration); }));
    webSockets->closeAllClients();
    return figures;
}

std::optional<EchoLoad::Figures> measureNodeWs(const std::filesystem::path& folder, int clients)
{
    const std::filesystem::path output = folder / "node.out";
    const pid_t node = LoadRun::spawn({ "node", PEERS_PATH "/node/echo-server.js", "60" }, output.c_str());
    if (node == -1)
        return std::nullopt;
    unsigned port = 0;
    for (int i = 0; i < 200 && port == 0; ++i) { // at most 10 s
        std::ifstream in(output);
        std::string line;
        if (!std::getline(in, line) || std::sscanf(line.c_str(), "listening on port %u", &port) != 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::optional<EchoLoad::Figures> figures;
    if (port != 0)
        figures = EchoLoad::run(static_cast<std::uint16_t>(port), clients, kMessageBytes, kDuration);
    ::kill(node, SIGTERM);
    int status = 0;
    ::waitpid(node, &status, 0);
    return figures;
}

void BM_WebSocketEchoAgainstNodeWs(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    Services::registerLibrary();
    if (!runInitProcedures(100)) {
        LoadRun::fail(state, "WebSocket echo: the init procedures failed");
        return;
    }
    char pattern[] = "/tmp/websocket-echo-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        LoadRun::fail(state, "WebSocket echo: no temporary folder");
        return;
    }
    const std::filesystem::path folder(made);
    std::optional<EchoLoad::Figures> own;
    std::optional<EchoLoad::Figures> node;
    for (auto _ : state) {
        own = measureServer(clients);
        node = measureNodeWs(folder, clients);
    }
    std::filesystem::remove_all(folder);
    static_cast<void>(runTermProcedures()); // always true
    if (!own || !node) {
        LoadRun::fail(state,
            own ? "WebSocket echo: Node's ws echo server missing or failed (scripts/setup.sh installs it)"
                : "WebSocket echo: the load against this server failed");
        return;
    }
    state.counters["server_p50_us"] = own->p50Microseconds;
    state.counters["server_p99_us"] = own->p99Microseconds;
    state.counters["server_msg_per_s"] = own->messagesPerSecond;
    state.counters["node_p50_us"] = node->p50Microseconds;
    state.counters["node_p99_us"] = node->p99Microseconds;
    state.counters["node_msg_per_s"] = node->messagesPerSecond;
    std::printf("%d client(s), %zu-byte texts, %lld s each:\n"
                "  server   p50 %8.1f us  p99 %8.1f us  %9.0f msg/s\n"
                "  node ws  p50 %8.1f us  p99 %8.1f us  %9.0f msg/s\n"
                "  ratio server/node: p50 %.2f, p99 %.2f, msg/s %.2f\n",
        clients, kMessageBytes, static_cast<long long>(kDuration.count()), own->p50Microseconds, own->p99Microseconds,
        own->messagesPerSecond, node->p50Microseconds, node->p99Microseconds, node->messagesPerSecond,
        own->p50Microseconds / node->p50Microseconds, own->p99Microseconds / node->p99Microseconds,
        own->messagesPerSecond / node->messagesPerSecond);
}
BENCHMARK(BM_WebSocketEchoAgainstNodeWs)->Arg(1)->Arg(64)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
