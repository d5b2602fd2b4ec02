// The WebSocket echo of this server beside two peers, in one run over loopback: a Node ws echo
// server (tests/peers/node, installed by the setup script) and a Boost.Beast one
// (tests/peers/beast, built with the benchmarks) running as many threads as our server has
// workers. The servers run on the servers' cores, the clients on the load's. Each side is warmed
// up, then the same load (EchoLoad, with 1 and with 64 clients) is put on each in turns, the order
// rotating from one round to the next; the medians of the round-trip latencies (p50, p99) and of
// the echoes per second are printed, with the ratios of ours over each peer's. Without either peer
// the benchmark fails.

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

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMessageBytes = 64;
constexpr std::chrono::seconds kDuration { 3 };
constexpr std::chrono::seconds kWarmUp { 1 };
constexpr int kRounds = 3;
// How long a peer lives at most, should the benchmark end without stopping it.
constexpr int kPeerLifeSeconds = 120;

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

// A side under load: up on its port until it goes; port 0 when it did not come up.
class EchoServer {
public:
    virtual ~EchoServer() = default;
    [[nodiscard]] virtual std::uint16_t getPort() const = 0;
    // The CPU time its threads have spent so far.
    [[nodiscard]] virtual double cpuSeconds() const = 0;
};

// Our server's WebSocket echo, its threads on the servers' cores.
class OwnEcho : public EchoServer {
public:
    OwnEcho()
    {
        m_webSockets->addProtocolHandler(makeObject<HTTP::WebSocket::HYBI_17>().get());
        m_webSockets->addListener(m_echo.get());
        const std::shared_ptr<void> pinned = LoadRun::pinServers();
        m_server = std::make_unique<LoadRun::OwnServer>(std::vector<HTTP::IRequestHandler*> { m_webSockets.get() });
    }
    ~OwnEcho() override
    {
        m_webSockets->closeAllClients();
        m_server.reset();
    }
    [[nodiscard]] std::uint16_t getPort() const override { return m_server->getPort(); }
    // The server's threads are named; the load's clients and this thread have the process's name.
    [[nodiscard]] double cpuSeconds() const override
    {
        const std::string loadName = LoadRun::readText("/proc/self/comm");
        double total = 0;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
            if (LoadRun::readText(task.path() / "comm") != loadName)
                total += LoadRun::processTimesIn(LoadRun::readText(task.path() / "stat")).cpuSeconds;
        return total;
    }

private:
    IPtr<HTTP::WebSocket::RequestHandlerImpl> m_webSockets = makeObject<HTTP::WebSocket::RequestHandlerImpl>();
    IPtr<EchoListener> m_echo = makeObject<EchoListener>();
    std::unique_ptr<LoadRun::OwnServer> m_server;
};

// A peer program on the servers' cores that prints "listening on port N" when it is ready.
class PeerEcho : public EchoServer {
public:
    PeerEcho(const std::filesystem::path& output, std::vector<std::string> command)
    {
        command.insert(command.begin(), { "taskset", "-c", LoadRun::cores().servers });
        m_pid = LoadRun::spawn(command, output.c_str());
        if (m_pid == -1)
            return;
        for (int i = 0; i < 200 && m_port == 0; ++i) { // at most 10 s
            std::ifstream in(output);
            std::string line;
            unsigned port = 0;
            if (std::getline(in, line) && std::sscanf(line.c_str(), "listening on port %u", &port) == 1 && port > 0
                && port <= 65535) {
                m_port = static_cast<std::uint16_t>(port);
                break;
            }
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) { // ended before it was ready
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~PeerEcho() override
    {
        if (m_pid == -1)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    [[nodiscard]] std::uint16_t getPort() const override { return m_port; }
    [[nodiscard]] double cpuSeconds() const override
    {
        return LoadRun::processTimesIn(LoadRun::readText("/proc/" + std::to_string(m_pid) + "/stat")).cpuSeconds;
    }

private:
    pid_t m_pid = -1;
    std::uint16_t m_port = 0;
};

// What one load run saw of a side: the load's figures and the side's CPU time per echo.
struct Sample {
    EchoLoad::Figures figures;
    double cpuMicroseconds = 0;
};

// The load on the side, its client threads on the load's cores.
std::optional<Sample> measure(const EchoServer& server, int clients, std::chrono::seconds duration)
{
    std::optional<EchoLoad::Figures> figures;
    const double cpuBefore = server.cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::thread driver([&] {
        cpu_set_t load;
        CPU_ZERO(&load);
        std::istringstream list(LoadRun::cores().load);
        std::string cpu;
        while (std::getline(list, cpu, ','))
            CPU_SET(std::stoi(cpu), &load);
        ::sched_setaffinity(0, sizeof load, &load); // the threads it makes inherit the set
        figures = EchoLoad::run(server.getPort(), clients, kMessageBytes, duration);
    });
    driver.join();
    if (!figures)
        return std::nullopt;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double echoes = figures->messagesPerSecond * seconds;
    return Sample { *figures, echoes > 0 ? (server.cpuSeconds() - cpuBefore) * 1e6 / echoes : 0.0 };
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Side {
    std::string name;
    std::unique_ptr<EchoServer> server;
    std::vector<Sample> samples;

    [[nodiscard]] std::vector<double> values(double EchoLoad::Figures::*field) const
    {
        std::vector<double> result;
        for (const Sample& sample : samples)
            result.push_back(sample.figures.*field);
        return result;
    }
    [[nodiscard]] double medianOf(double EchoLoad::Figures::*field) const { return median(values(field)); }
    [[nodiscard]] double medianCpu() const
    {
        std::vector<double> result;
        for (const Sample& sample : samples)
            result.push_back(sample.cpuMicroseconds);
        return median(result);
    }
};

// Warms every side up, then samples each in turns; why not, when a side failed.
std::string sample(std::vector<Side>& sides, int clients)
{
    for (Side& side : sides) {
        if (side.server->getPort() == 0)
            return side.name + " did not come up";
        if (!measure(*side.server, clients, kWarmUp))
            return "the load against " + side.name + " failed";
    }
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < sides.size(); ++i) {
            Side& side = sides[(i + static_cast<std::size_t>(round)) % sides.size()];
            const std::optional<Sample> taken = measure(*side.server, clients, kDuration);
            if (!taken)
                return "the load against " + side.name + " failed";
            side.samples.push_back(*taken);
        }
    }
    return {};
}

std::string counterName(std::string name)
{
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

void BM_WebSocketEchoAgainstPeers(benchmark::State& state)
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
    const auto beast = [&](int threads) {
        return std::make_unique<PeerEcho>(folder / ("beast" + std::to_string(threads) + ".out"),
            std::vector<std::string> {
                BEAST_ECHO_SERVER, "0", std::to_string(threads), std::to_string(kPeerLifeSeconds) });
    };
    std::string failure;
    std::vector<Side> sides;
    for (auto _ : state) {
        sides.clear();
        sides.push_back({ "server", std::make_unique<OwnEcho>(), {} });
        sides.push_back({ "node ws",
            std::make_unique<PeerEcho>(folder / "node.out",
                std::vector<std::string> {
                    "node", PEERS_PATH "/node/echo-server.js", std::to_string(kPeerLifeSeconds) }),
            {} });
        // With our server's worker count, and with the one thread that reads all of our
        // server's WebSocket input.
        sides.push_back({ "beast", beast(LoadRun::kWorkers), {} });
        sides.push_back({ "beast 1t", beast(1), {} });
        failure = sample(sides, clients);
        for (Side& side : sides)
            side.server.reset();
    }
    std::filesystem::remove_all(folder);
    static_cast<void>(runTermProcedures()); // always true
    if (!failure.empty()) {
        LoadRun::fail(state,
            "WebSocket echo: " + failure
                + " (scripts/setup.sh installs Node's ws and Boost; the Beast peer is built with the benchmarks)");
        return;
    }

    using F = EchoLoad::Figures;
    std::printf("WebSocket echo, %d client(s), %zu-byte texts; servers on cores %s (ours with %d workers, beast with "
                "%d threads, beast 1t with 1), clients on cores %s; %d alternating samples of %lld s after %lld s of "
                "warm-up; medians:\n",
        clients, kMessageBytes, LoadRun::cores().servers.c_str(), LoadRun::kWorkers, LoadRun::kWorkers,
        LoadRun::cores().load.c_str(), kRounds, static_cast<long long>(kDuration.count()),
        static_cast<long long>(kWarmUp.count()));
    const Side& own = sides.front();
    for (const Side& side : sides) {
        const std::vector<double> rates = side.values(&F::messagesPerSecond);
        std::printf("  %-9s p50 %8.1f us  p99 %8.1f us  %9.0f msg/s (%.0f-%.0f)  CPU %6.1f us/echo\n",
            side.name.c_str(), side.medianOf(&F::p50Microseconds), side.medianOf(&F::p99Microseconds), median(rates),
            *std::min_element(rates.begin(), rates.end()), *std::max_element(rates.begin(), rates.end()),
            side.medianCpu());
        const std::string key = counterName(side.name);
        state.counters[key + "_p50_us"] = side.medianOf(&F::p50Microseconds);
        state.counters[key + "_p99_us"] = side.medianOf(&F::p99Microseconds);
        state.counters[key + "_msg_per_s"] = median(rates);
        state.counters[key + "_cpu_us"] = side.medianCpu();
    }
    for (std::size_t i = 1; i < sides.size(); ++i) {
        const Side& peer = sides[i];
        const double p50 = own.medianOf(&F::p50Microseconds) / peer.medianOf(&F::p50Microseconds);
        const double p99 = own.medianOf(&F::p99Microseconds) / peer.medianOf(&F::p99Microseconds);
        const double rate = own.medianOf(&F::messagesPerSecond) / peer.medianOf(&F::messagesPerSecond);
        const double cpu = own.medianCpu() / peer.medianCpu();
        std::printf("  ratio server/%s: p50 %.2f, p99 %.2f, msg/s %.2f, CPU per echo %.2f\n", peer.name.c_str(), p50,
            p99, rate, cpu);
        const std::string key = "ratio_" + counterName(peer.name);
        state.counters[key + "_p99"] = p99;
        state.counters[key + "_rate"] = rate;
        state.counters[key + "_cpu"] = cpu;
    }
    double load[3] = {};
    if (::getloadavg(load, 3) == 3)
        std::printf("  machine load average %.1f %.1f %.1f over %u cores\n", load[0], load[1], load[2],
            std::thread::hardware_concurrency());
}
BENCHMARK(BM_WebSocketEchoAgainstPeers)->Arg(1)->Arg(64)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
