#pragma once

// What the load benchmarks share: start-up, loopback ports, child programs, wrk runs pinned apart
// from the servers, an nginx of their own tuned as a user would, and samples taken in turns. wrk
// and nginx come from the setup script.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace benchmark {
class State;
}

namespace HTTP {
class IRequestHandler;
class MultiThreadedServer;
} // namespace HTTP

namespace LoadRun {

constexpr int kWorkers = 8;
constexpr int kConnections = 64;
constexpr int kSeconds = 5;
constexpr int kWarmUpSeconds = 2;
constexpr int kSamples = 3;

// Installs the component registry and runs the init procedures; checks that wrk, taskset and
// nginx can be started. Empty when ready, otherwise why not.
[[nodiscard]] std::string startUp(bool needsNginx);
void shutDown();

// Reports the failure on standard error and as the benchmark's error, and counts it: the program
// exits with 1 when any benchmark failed.
void fail(benchmark::State& state, const std::string& why);
[[nodiscard]] int countFailures();

// The cores the servers run on (this process's threads made after pinServers, and nginx) and the
// ones the load generator runs on, as taskset lists; apart from each other.
struct Cores {
    std::string servers;
    std::string load;
    int loadCount = 1;
};
[[nodiscard]] const Cores& cores();
// Pins the calling thread, and so every thread it makes from now on, to the servers' cores;
// restores the old set when the returned guard goes.
[[nodiscard]] std::shared_ptr<void> pinServers();

// A loopback port nothing listens on at the moment.
[[nodiscard]] std::uint16_t sparePort();

// Starts the program with its standard output in the file; -1 when it cannot start.
[[nodiscard]] pid_t spawn(const std::vector<std::string>& arguments, const char* outputPath);

// The whole file's text; empty when it cannot be read.
[[nodiscard]] std::string readText(const std::filesystem::path& path);

// What a /proc/PID/stat text tells: the parent's ID and the user plus system time spent, in seconds
// (both 0 when the text is none).
struct ProcessTimes {
    long parent = 0;
    double cpuSeconds = 0;
};
[[nodiscard]] ProcessTimes processTimesIn(const std::string& stat);

// Our server with kWorkers workers and the handlers on a spare loopback port, up until it goes.
class OwnServer {
public:
    explicit OwnServer(const std::vector<HTTP::IRequestHandler*>& handlers);
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;
    // 0 when it did not come up.
    [[nodiscard]] std::uint16_t getPort() const { return m_port; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::uint16_t m_port = 0;
};

// nginx with kWorkers worker processes on a spare port with the server block's locations, tuned
// as a user tunes it for load (keep-alive without a request limit, sendfile, cached file
// handles), up until it goes.
class Nginx {
public:
    Nginx(const std::filesystem::path& folder, const std::string& locations);
    ~Nginx();
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;
    // 0 when it did not come up.
    [[nodiscard]] std::uint16_t getPort() const { return m_port; }
    [[nodiscard]] pid_t getPid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::uint16_t m_port = 0;
};

// One server under load: where it listens, and whose CPU time it spends (0: this process).
struct Target {
    std::string name;
    std::uint16_t port = 0;
    std::string path;
    pid_t process = 0;
    // Each request on a connection of its own (wrk asks the server to close after each answer).
    bool newConnectionEach = false;
};

// What one wrk run saw: requests per second, the server's CPU time per request and the 99th
// percentile of the requests' latencies.
struct Sample {
    double rate = 0;
    double cpuMicroseconds = 0;
    double p99Microseconds = 0;
};

// The samples of every target, in the targets' order, or why the run failed.
struct Series {
    std::vector<std::vector<Sample>> samples;
    std::string failure;
};

// Warms each target up, then takes kSamples samples of each in turns, the order rotating from one
// round to the next so that no target always goes first.
[[nodiscard]] Series alternate(const std::filesystem::path& folder, const std::vector<Target>& targets);

// Prints every target's median rate and CPU per request with their spread, and each one's ratio
// to the reference target (the last one), and sets the benchmark's counters.
void report(
    benchmark::State& state, const std::string& title, const std::vector<Target>& targets, const Series& series);

// Kept for the WebSocket echo: runs the work while our server with kWorkers workers and the
// handlers is up on a spare loopback port; false when it did not come up.
[[nodiscard]] bool withServer(
    const std::vector<HTTP::IRequestHandler*>& handlers, const std::function<void(std::uint16_t port)>& work);

} // namespace LoadRun
