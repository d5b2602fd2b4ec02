// A change of a host value until a web client has it, beside a bare send of the same bytes at the
// change. The real bundle runs in this process as the stand-in host runs it; the clients are one
// Node process (tests/peers/node/value-push-client.js) holding 1 or 64 web clients, each following
// a value of its own, and one plain TCP connection each to this process. Every change sets every
// host value at once (as the console's "value set X" does) and then writes the text of a push, as
// one WebSocket text frame, on each plain connection: the floor, what sending those bytes to the
// client costs without the server.
//
// Reported per client count: p50 and p99 of change-to-receipt over every change and client, the
// same for the bare sends, their ratios, and how many pushes arrived of those expected (a value
// is pushed at most once per 32 ms, so changes are paced wider than that). Goal: p99 <= 40 ms.
//
// VUX_BENCH_CHANGES (default 10000) and VUX_BENCH_INTERVAL_MS (default 40) change the run.
#include "host/FreeValue.h"
#include "host/HostContext.h"
#include "host/HostOperations.h"
#include "host/PluginBundle.h"
#include "host/ServerAddresses.h"
#include "host/SettingsFile.h"
#include "platform/MainRunLoop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::int64_t monotonicNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now); // the clock Node's hrtime reads
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int environmentNumber(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// The bundle loaded and its device running, once for the whole program.
struct RunningDevice {
    PluginBundle bundle;
    HostRef<SettingsFile> settings;
    HostRef<HostContext> context;
    IPluginBase* base = nullptr;
    IPlugDevice* device = nullptr;
    std::uint16_t port = 0;
    std::string error;

    RunningDevice()
    {
        auto& loop = Platform::MainRunLoop::instance();
        loop.designateCurrentThreadAsMain();
        if (!bundle.load(PLUGIN_BUNDLE_FOLDER, error))
            return;
        const std::string settingsPath
            = (std::filesystem::temp_directory_path() / ("value-push-bench-" + std::to_string(::getpid()) + ".txt"))
                  .string();
        settings = HostRef<SettingsFile>::adopt(new SettingsFile(settingsPath));
        auto* made = new HostContext(settings.get(),
            [this](void* handle) { return handle == bundle.getHandle() ? bundle.getFolder() : std::string(); });
        context = HostRef<HostContext>::adopt(made);
        base = static_cast<IPluginBase*>(bundle.createDevice(IPluginBase::iid.bytes(), error));
        if (!base)
            return;
        void* queried = nullptr;
        if (base->queryInterface(IPlugDevice::iid.bytes(), &queried) == kResultOk)
            device = static_cast<IPlugDevice*>(queried);
        if (!device || base->initialize(static_cast<IHostClasses*>(made)) != kResultOk) {
            error = "the device did not start";
            return;
        }
        for (int wait = 0; wait < 50 && port == 0; ++wait) {
            loop.runFor(100ms);
            const std::vector<std::uint16_t> ports = ServerAddresses::listeningPorts();
            if (!ports.empty())
                port = ports.front();
        }
        if (port == 0)
            error = "the device's server does not listen";
        loop.runFor(500ms); // the server tells it is up
    }
    ~RunningDevice()
    {
        if (base) {
            base->terminate();
            Platform::MainRunLoop::instance().runFor(10ms);
        }
        if (device)
            device->release();
        if (base)
            base->release();
        bundle.unload();
        if (settings)
            std::filesystem::remove(settings->getPath());
    }
};

RunningDevice& runningDevice()
{
    static RunningDevice running;
    return running;
}

// The Node process's output, read as it comes while the main run loop runs.
class ClientProcess {
public:
    explicit ClientProcess(const std::string& command)
        : m_pipe(::popen(command.c_str(), "r"))
    {
        if (m_pipe)
            ::fcntl(::fileno(m_pipe), F_SETFL, ::fcntl(::fileno(m_pipe), F_GETFL) | O_NONBLOCK);
    }
    ~ClientProcess()
    {
        if (m_pipe)
            ::pclose(m_pipe);
    }
    // Reads what is there; false at the end.
    bool read()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = m_pipe ? ::read(::fileno(m_pipe), buffer, sizeof buffer) : 0;
            if (got > 0) {
                m_output.append(buffer, std::size_t(got));
                continue;
            }
            return got < 0 && (errno == EAGAIN || errno == EINTR);
        }
    }
    [[nodiscard]] bool has(const std::string& text) const { return m_output.find(text) != std::string::npos; }
    [[nodiscard]] const std::string& output() const { return m_output; }

private:
    FILE* m_pipe;
    std::string m_output;
};

std::string frameOf(const std::string& text)
{
    std::string frame;
    frame += char(0x81);
    if (text.size() < 126) {
        frame += char(text.size());
    } else if (text.size() < 65536) {
        frame += char(126);
        frame += char((text.size() >> 8) & 0xFF);
        frame += char(text.size() & 0xFF);
    } else {
        frame += char(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += char((std::uint64_t(text.size()) >> shift) & 0xFF);
    }
    return frame + text;
}

bool writeAll(int socket, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t wrote = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0)
            return false;
        sent += std::size_t(wrote);
    }
    return true;
}

void BM_ValueChangeToWebClient(benchmark::State& state)
{
    RunningDevice& running = runningDevice();
    if (!running.error.empty()) {
        state.SkipWithError(running.error.c_str());
        return;
    }
    auto& loop = Platform::MainRunLoop::instance();
    const int clients = int(state.range(0));
    const int changes = environmentNumber("VUX_BENCH_CHANGES", 10000);
    const auto interval = std::chrono::milliseconds(environmentNumber("VUX_BENCH_INTERVAL_MS", 40));

    // The plain connections' listener.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 128) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        state.SkipWithError("no listener for the plain connections");
        return;
    }
    ::fcntl(listener, F_SETFL, O_NONBLOCK);
    ClientProcess client(
        "node '" PEERS_PATH "/node/value-push-client.js' ws://127.0.0.1:" + std::to_string(running.port) + "/ "
        + std::to_string(ntohs(address.sin_port)) + " " + std::to_string(clients) + " 2>&1");

    // The clients connect, make their values and get the first push; the plain connections come
    // in the order the clients were started, client 0's first.
    std::vector<int> bare;
    std::map<int, std::string> received;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!client.has("ready") && std::chrono::steady_clock::now() < deadline && client.read()) {
        loop.runFor(10ms);
        for (int accepted; (accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            const int on = 1;
            ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            bare.push_back(accepted);
        }
    }
    ::close(listener);
    std::string sample;
    // Client 0's first push, as one line on some plain connection (the order of accepts is not the
    // clients' order): read from each until a line came.
    for (int socket : bare) {
        pollfd input { socket, POLLIN, 0 };
        if (::poll(&input, 1, 0) <= 0)
            continue;
        char buffer[65536];
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got > 0)
            sample.assign(buffer, std::size_t(got));
        if (!sample.empty()) {
            sample.pop_back(); // the line end
            std::swap(bare.front(), *std::find(bare.begin(), bare.end(), socket));
            break;
        }
    }
    if (!client.has("ready") || int(bare.size()) != clients || sample.empty()) {
        for (int socket : bare)
            ::close(socket);
        state.SkipWithError(("the clients did not get ready: " + client.output()).c_str());
        return;
    }
    const std::string frame = frameOf(sample);

    std::vector<std::int64_t> changedAt(std::size_t(changes) + 1);
    std::vector<std::int64_t> sentAt(std::size_t(changes) + 1);
    for (auto _ : state) {
        for (int number = 1; number <= changes; ++number) {
            const auto next = std::chrono::steady_clock::now() + interval;
            const float value = float(number) / 16384.0f;
            std::vector<HostRef<FreeValue>> values = running.context->getValues().living();
            changedAt[std::size_t(number)] = monotonicNs();
            for (const HostRef<FreeValue>& changed : values)
                changed->setByHost(value);
            sentAt[std::size_t(number)] = monotonicNs();
            for (int socket : bare)
                static_cast<void>(writeAll(socket, frame));
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
            loop.runFor(std::max(left, std::chrono::milliseconds(0)));
        }
    }
    loop.runFor(1000ms);
    static_cast<void>(writeAll(bare.front(), "done\n"));
    const auto finished = std::chrono::steady_clock::now() + 60s;
    while (!client.has("\nend\n") && std::chrono::steady_clock::now() < finished && client.read())
        loop.runFor(10ms);
    for (int socket : bare)
        ::close(socket);

    std::vector<double> path;
    std::vector<double> floor;
    std::istringstream lines(client.output());
    std::string kind;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        int index = 0;
        long long number = 0;
        long long at = 0;
        if (!(fields >> kind >> index >> number >> at) || number < 1 || number > changes)
            continue;
        if (kind == "p")
            path.push_back(double(at - changedAt[std::size_t(number)]) / 1e6);
        else if (kind == "b")
            floor.push_back(double(at - sentAt[std::size_t(number)]) / 1e6);
    }
    const double p50 = percentile(path, 0.50);
    const double p99 = percentile(path, 0.99);
    const double bareP50 = percentile(floor, 0.50);
    const double bareP99 = percentile(floor, 0.99);
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["bare_p50_ms"] = bareP50;
    state.counters["bare_p99_ms"] = bareP99;
    state.counters["ratio_p50"] = bareP50 > 0 ? p50 / bareP50 : 0;
    state.counters["ratio_p99"] = bareP99 > 0 ? p99 / bareP99 : 0;
    state.counters["received"] = double(path.size());
    state.counters["expected"] = double(changes) * clients;
    std::printf("value change -> web client, %d client(s), %d changes every %lld ms: p50 %.2f ms, p99 %.2f ms; "
                "bare send of the same %zu bytes: p50 %.3f ms, p99 %.3f ms; ratios p50 %.1f, p99 %.1f; "
                "pushes received %zu of %lld (goal: p99 <= 40 ms)\n",
        clients, changes, static_cast<long long>(interval.count()), p50, p99, sample.size(), bareP50, bareP99,
        bareP50 > 0 ? p50 / bareP50 : 0, bareP99 > 0 ? p99 / bareP99 : 0, path.size(),
        static_cast<long long>(changes) * clients);
    std::fflush(stdout);
}

BENCHMARK(BM_ValueChangeToWebClient)->Arg(1)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
