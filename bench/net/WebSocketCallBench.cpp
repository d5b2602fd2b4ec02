// A web client's getClasses round trip to the remote-call server (the WebSocket binding of a node
// in this process, its main loop running on the benchmark's thread) beside a Node ws server that
// answers the same call with the same reply bytes (tests/peers/node/call-reply-server.js: it reads
// each call as JSON and sends the reply it was given, no more). The load is EchoLoad's: 1 and 64
// clients, each after its hello sending the call and waiting for the reply, for a fixed time. The
// round-trip latencies (p50, p99), the calls per second and their ratios, this server over Node's,
// are printed. Without Node's peer the benchmark fails.

#include "LoadRun.h"
#include "WebSocketEchoLoad.h"

#include "core/base/OneTimeProcedure.h"
#include "net/http/MultiThreadedServer.h"
#include "objects/CmUID.h"
#include "platform/MainRunLoop.h"
#include "remote/bindings/WebSocketBinding.h"
#include "remote/calls/RemoteCallManager.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/node/LocalNode.h"
#include "remote/node/NodeManager.h"
#include "services/MainThreadPass.h"
#include "services/ServicesLibrary.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr std::chrono::seconds kDuration { 3 };

std::string textOf(const FUID& id)
{
    char text[FUID::kPlainTextSize] = {};
    id.toString(text);
    return text;
}

// The hello and the getClasses call of a web client of the node.
EchoLoad::Exchange getClassesExchange(const FUID& serverNode)
{
    EchoLoad::Exchange exchange;
    exchange.path = "/";
    exchange.protocol = Remote::WebSocketBinding::kProtocol;
    // A node ID of its own for each client: a second hello of an ID would replace the first node.
    exchange.opening = [](int client) {
        char id[40] = {};
        std::snprintf(id, sizeof id, "0123456789ABCDEF%016X", static_cast<unsigned>(client) + 1);
        return std::string(id) + "\nBench Client";
    };
    exchange.request = R"({"RC":{"Mid":1,"S":"0123456789ABCDEF0123456789ABCDEF","Ref":{"nodeID":")" + textOf(serverNode)
        + R"(","objectID":")" + textOf(Remote::RemoteFactory::kObjectID) + R"("},"Message":{"iid":")"
        + textOf(Remote::IRemoteFactory::iid) + R"(","dispatchID":0,"flags":1}}})";
    return exchange;
}

// Runs the work on a thread of its own while this thread runs the node's main loop.
void withMainLoop(const std::function<void()>& work)
{
    std::atomic<bool> done { false };
    std::thread worker([&] {
        work();
        done = true;
    });
    while (!done.load()) {
        Platform::MainRunLoop::instance().runFor(std::chrono::milliseconds(5));
        Services::runMainThreadPass();
    }
    worker.join();
}

struct ServerRun {
    std::optional<EchoLoad::Figures> figures;
    std::string hello; // the server hello the client got
    std::string reply; // getClasses' reply
};

// The node's port once its binding is up; 0 after 10 s without.
std::uint16_t waitForPort(Remote::NodeManager& manager)
{
    for (int i = 0; i < 2000; ++i) {
        auto* binding = castObject<Remote::WebSocketBinding>(manager.getBinding().get());
        IPtr<HTTP::MultiThreadedServer> server = binding ? binding->getServer() : nullptr;
        if (server && server->getDescription().getPort() != 0)
            return server->getDescription().getPort();
        Platform::MainRunLoop::instance().runFor(std::chrono::milliseconds(5));
        Services::runMainThreadPass();
    }
    return 0;
}

ServerRun measureServer(int clients)
{
    ServerRun run;
    Remote::NodeManager::setBindingClassName("WebSocketBinding");
    Remote::NodeManager* manager = Remote::NodeManager::instance();
    const std::uint16_t port = manager ? waitForPort(*manager) : 0;
    if (port != 0) {
        EchoLoad::Exchange exchange = getClassesExchange(Remote::LocalNode::instance()->getNodeID());
        withMainLoop([&] {
            // The hello the Node server is to send as well: the one this server sends.
            EchoLoad::Exchange helloOnly = exchange;
            helloOnly.opening = nullptr;
            helloOnly.request = exchange.opening(0);
            const std::optional<std::string> hello = EchoLoad::replyTo(port, helloOnly);
            const std::optional<std::string> reply = EchoLoad::replyTo(port, exchange);
            if (!hello || !reply)
                return;
            run.hello = *hello;
            run.reply = *reply;
            exchange.reply = *reply;
            run.figures = EchoLoad::run(port, clients, exchange, kDuration);
        });
    }
    Remote::NodeManager::terminate();
    Services::runMainThreadPass();
    Remote::NodeManager::setBindingClassName(nullptr);
    return run;
}

std::optional<EchoLoad::Figures> measureNodeWs(
    const std::filesystem::path& folder, int clients, const ServerRun& server, const FUID& serverNode)
{
    const std::filesystem::path output = folder / "node.out";
    const pid_t node = LoadRun::spawn(
        { "node", PEERS_PATH "/node/call-reply-server.js", server.hello, server.reply, "60" }, output.c_str());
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
    if (port != 0) {
        EchoLoad::Exchange exchange = getClassesExchange(serverNode);
        exchange.reply = server.reply;
        figures = EchoLoad::run(static_cast<std::uint16_t>(port), clients, exchange, kDuration);
    }
    ::kill(node, SIGTERM);
    int status = 0;
    ::waitpid(node, &status, 0);
    return figures;
}

void BM_WebSocketGetClassesAgainstNodeWs(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    Services::registerLibrary();
    if (!runInitProcedures(100)) {
        LoadRun::fail(state, "getClasses round trip: the init procedures failed");
        return;
    }
    Remote::DefaultMainThreadDetector::setMainThread();
    Remote::LocalNode::instance()->setName("Bench Node");
    char pattern[] = "/tmp/websocket-call-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        LoadRun::fail(state, "getClasses round trip: no temporary folder");
        return;
    }
    const std::filesystem::path folder(made);
    ServerRun own;
    std::optional<EchoLoad::Figures> node;
    for (auto _ : state) {
        own = measureServer(clients);
        if (own.figures)
            node = measureNodeWs(folder, clients, own, Remote::LocalNode::instance()->getNodeID());
    }
    std::filesystem::remove_all(folder);
    Remote::DefaultMainThreadDetector::clearMainThread();
    static_cast<void>(runTermProcedures()); // always true
    if (!own.figures || !node) {
        LoadRun::fail(state,
            own.figures ? "getClasses round trip: Node's ws server missing or failed (scripts/setup.sh installs it)"
                        : "getClasses round trip: the load against this server failed");
        return;
    }
    const EchoLoad::Figures& server = *own.figures;
    state.counters["server_p50_us"] = server.p50Microseconds;
    state.counters["server_p99_us"] = server.p99Microseconds;
    state.counters["server_calls_per_s"] = server.messagesPerSecond;
    state.counters["node_p50_us"] = node->p50Microseconds;
    state.counters["node_p99_us"] = node->p99Microseconds;
    state.counters["node_calls_per_s"] = node->messagesPerSecond;
    std::printf("getClasses round trip, %d client(s), %zu-byte call, %zu-byte reply, %lld s each:\n"
                "  server   p50 %8.1f us  p99 %8.1f us  %9.0f calls/s\n"
                "  node ws  p50 %8.1f us  p99 %8.1f us  %9.0f calls/s\n"
                "  ratio server/node: p50 %.2f, p99 %.2f, calls/s %.2f\n",
        clients, getClassesExchange(Remote::LocalNode::instance()->getNodeID()).request.size(), own.reply.size(),
        static_cast<long long>(kDuration.count()), server.p50Microseconds, server.p99Microseconds,
        server.messagesPerSecond, node->p50Microseconds, node->p99Microseconds, node->messagesPerSecond,
        server.p50Microseconds / node->p50Microseconds, server.p99Microseconds / node->p99Microseconds,
        server.messagesPerSecond / node->messagesPerSecond);
}
BENCHMARK(BM_WebSocketGetClassesAgainstNodeWs)->Arg(1)->Arg(64)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
