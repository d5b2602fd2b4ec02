/*
 * Measures HTTP servers under load from wrk, one of them in this process and another nginx as a
 * child, and turns the runs into medians and ratios. startUp comes first, as it installs the
 * registry and runs the init procedures that the rest builds on. A caller then brings servers up,
 * describes each as a Target, passes them to alternate, and hands the resulting series to report
 * once its failure text is empty. Child programs are started through spawn, and wrk's results come
 * back as text in a file that measure parses. The split of cores is worked out once and shared by
 * wrk's command line, pinServers and the printed report.
 */
#include "LoadRun.h"

#include "core/base/OneTimeProcedure.h"
#include "net/discovery/InProcessDnsSd.h"
#include "net/http/MultiThreadedServer.h"
#include "services/MainThreadPass.h"
#include "services/ServicesLibrary.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

extern char** environ;

namespace LoadRun {

namespace {

std::atomic<int> s_failures = 0;

// Runs the program to its end; true when it exited with 0.
bool runToEnd(const std::vector<std::string>& arguments, const char* outputPath)
{
    const pid_t pid = spawn(arguments, outputPath);
    int status = 0;
    // The test for -1 has to come first: waitpid with -1 waits for any child, so a failed start
    // could otherwise reap a running nginx. WEXITSTATUS means something only after WIFEXITED, so a
    // program killed by a signal counts as failed.
    return pid != -1 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Tells by a bare TCP connect whether something listens on the loopback port. No request is sent,
// so this shows that connections are accepted, not that pages are served.
bool answersOn(std::uint16_t port)
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool up = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return up;
}

// Joins the numbers in the form taskset -c takes, {4, 5, 6} giving "4,5,6". pinServers splits the
// same form at its commas again.
std::string cpuList(const std::vector<int>& cpus)
{
    std::string list;
    for (const int cpu : cpus) {
        if (!list.empty())
            list += ',';
        list += std::to_string(cpu);
    }
    return list;
}

// CPU seconds the process has spent: this one through getrusage, another (nginx) as the sum over
// it and its children, from /proc.
double cpuSecondsOf(pid_t process)
{
    if (process == 0) {
        // RUSAGE_SELF covers all threads of this process but not its children, so the time wrk
        // spends as a child is not charged to the server.
        rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    double total = 0;
    DIR* folder = ::opendir("/proc");
    if (folder == nullptr)
        return 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // Only the folders named by a number are processes. The check also keeps std::stol below
        // from throwing on names such as "self".
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end between the listing and this read. The text is then empty, both fields
        // stay 0 and nothing is added, since the process asked for is not 0 here.
        const ProcessTimes times = processTimesIn(readText("/proc/" + name + "/stat"));
        // Takes in direct children only, which is enough for nginx: its workers are children of
        // the master process whose ID is passed in.
        if (std::stol(name) == process || times.parent == process)
            total += times.cpuSeconds;
    }
    ::closedir(folder);
    return total;
}

// wrk's latency in microseconds ("635.00us", "1.20ms", "2.00s").
double microsecondsOf(const std::string& number, const std::string& unit)
{
    const double value = std::stod(number);
    // Scales to microseconds: "1.20" with "ms" gives 1200, "2.00" with "s" gives 2000000, and "us"
    // stays as it is.
    return unit == "s" ? value * 1e6 : unit == "ms" ? value * 1e3 : value;
}

// One wrk run against the target, pinned to the load cores; the failure's text when it failed.
std::optional<Sample> measure(
    const std::filesystem::path& folder, const Target& target, int seconds, std::string& failure)
{
    const std::filesystem::path output = folder / "wrk.txt";
    // Read just before and just after the run, so that the difference is what the server spent on
    // this run alone. The counters themselves grow over the life of the process.
    const double cpuBefore = cpuSecondsOf(target.process);
    // taskset sets the cores and then becomes wrk, so waiting for the one child waits for wrk.
    // Without --latency wrk prints no percentile lines, and the 99% line is read below.
    std::vector<std::string> command { "taskset", "-c", cores().load, "wrk", "-t" + std::to_string(cores().loadCount),
        "-c" + std::to_string(kConnections), "-d" + std::to_string(seconds) + "s", "--latency" };
    if (target.newConnectionEach) {
        command.emplace_back("-H");
        command.emplace_back("Connection: close");
    }
    command.push_back("http://127.0.0.1:" + std::to_string(target.port) + target.path);
    const bool ran = runToEnd(command, output.c_str());
    const double cpu = cpuSecondsOf(target.process) - cpuBefore;
    // The matches below hold iterators into this string, so it has to stay a named variable that
    // lives as long as they do.
    const std::string text = readText(output);
    std::smatch rate;
    std::smatch count;
    // An exit status of 0 is not enough: wrk also ends normally after socket errors or refused
    // requests and merely adds a line about them. Such a run is rejected, since its rate would not
    // compare with a clean one. The last two conditions also fill rate and count for the code
    // below.
    if (!ran || text.find("Socket errors") != std::string::npos || text.find("Non-2xx") != std::string::npos
        || !std::regex_search(text, rate, std::regex("Requests/sec:\\s+([0-9.]+)"))
        || !std::regex_search(text, count, std::regex("([0-9]+) requests in"))) {
        failure = "wrk against " + target.name + " failed or saw errors:\n" + text;
        return std::nullopt;
    }
    const double requests = std::stod(count[1].str());
    std::smatch p99;
    // A missing 99% line does not fail the run but yields 0, which report takes as no value when
    // it forms the ratio. The leading white space in the pattern keeps it from matching the end of
    // a longer percentage.
    const double p99Microseconds = std::regex_search(text, p99, std::regex("\\s99%\\s+([0-9.]+)(us|ms|s)\\b"))
        ? microsecondsOf(p99[1].str(), p99[2].str())
        : 0.0;
    // CPU seconds become microseconds per request: 10 s spent on 500000 requests is 10 * 1e6 /
    // 500000 = 20.
    return Sample { std::stod(rate[1].str()), requests > 0 ? cpu * 1e6 / requests : 0.0, p99Microseconds };
}

// Sorts a copy, because report still needs its values in round order afterwards. {3, 1, 2} gives
// 2, {1, 2, 3, 10} gives (2 + 3) / 2 = 2.5, and an empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    // Reads to the end of the stream instead of asking for the size, as files under /proc report a
    // size of 0. The extra parentheses keep the line from being parsed as a function declaration.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ProcessTimes processTimesIn(const std::string& stat)
{
    ProcessTimes times;
    // The name stands in parentheses and may itself hold spaces and parentheses, so the fields are
    // counted from the last closing one.
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos || end + 2 > stat.size())
        return times;
    // After the name: state, ppid, ..., utime (14th field) and stime (15th).
    std::istringstream fields(stat.substr(end + 2));
    std::string state;
    fields >> state >> times.parent;
    // State and parent were fields 3 and 4; skipping nine more passes fields 5 to 13 and leaves
    // the stream at field 14.
    std::string skip;
    for (int i = 0; i < 9; ++i)
        fields >> skip;
    unsigned long long user = 0;
    unsigned long long system = 0;
    fields >> user >> system;
    // The times are in clock ticks: at 100 ticks a second, 250 user and 50 system ticks make 3 s.
    times.cpuSeconds = double(user + system) / double(::sysconf(_SC_CLK_TCK));
    return times;
}

std::string startUp(bool needsNginx)
{
    // The registry is what the components (the DNS-SD service manager, the zlib engine, the file
    // types) are found through; the plug-in's load installs it before the init procedures run.
    Services::registerLibrary();
    if (!runInitProcedures(100))
        return "the init procedures failed";
    // mkdtemp writes the final name into this array and returns a pointer to it, so it must be a
    // writable array and must outlive the uses of made.
    char pattern[] = "/tmp/load-probe-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr)
        return "no temporary folder";
    const std::filesystem::path output = std::filesystem::path(made) / "probe.txt";
    std::string missing;
    // Running a trivial program under taskset checks both that taskset exists and that it accepts
    // the load cores.
    if (!runToEnd({ "taskset", "-c", cores().load, "true" }, output.c_str()))
        missing = "taskset (util-linux) cannot pin to cores " + cores().load;
    static_cast<void>(runToEnd({ "wrk", "--version" }, output.c_str())); // it prints its name and ends with 1
    // Judged by the text, as the exit status says nothing here. The run of true before it prints
    // nothing, so the name can only come from wrk. The first problem found is the one reported,
    // hence the test for empty.
    if (missing.empty() && readText(output).find("wrk") == std::string::npos)
        missing = "wrk is missing (scripts/setup.sh installs it)";
    if (missing.empty() && needsNginx && !runToEnd({ "nginx", "-v" }, output.c_str()))
        missing = "nginx is missing (scripts/setup.sh installs it)";
    std::filesystem::remove_all(made);
    return missing;
}

void shutDown()
{
    static_cast<void>(runTermProcedures()); // always true
}

void fail(benchmark::State& state, const std::string& why)
{
    // Main turns a count above 0 into exit status 1 after the benchmarks have run. SkipWithError
    // below only marks the benchmark and does not leave its function, so the caller has to return
    // by itself.
    ++s_failures;
    std::fprintf(stderr, "net_bench: %s\n", why.c_str());
    state.SkipWithError(why.c_str());
}

int countFailures()
{
    return s_failures.load();
}

const Cores& cores()
{
    // Worked out on the first call and kept. The mask is that of the thread making that call, so
    // the call must come before the thread is narrowed to fewer cores; pinServers keeps to this by
    // calling cores() before it sets the new mask.
    static const Cores split = [] {
        std::vector<int> allowed;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof set, &set) == 0)
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &set))
                    allowed.push_back(cpu);
        Cores result;
        // Also taken when the mask could not be read, with core 0 standing in. Both sides then
        // share one list and loadCount keeps its default of 1.
        if (allowed.size() < 2) {
            // One core: nothing to keep apart.
            result.servers = result.load = cpuList(allowed.empty() ? std::vector<int> { 0 } : allowed);
            return result;
        }
        // A quarter of the cores drive the load, the rest serve.
        const std::size_t load = std::max<std::size_t>(1, allowed.size() / 4);
        result.servers = cpuList({ allowed.begin(), allowed.end() - static_cast<std::ptrdiff_t>(load) });
        result.load = cpuList({ allowed.end() - static_cast<std::ptrdiff_t>(load), allowed.end() });
        result.loadCount = static_cast<int>(load);
        return result;
    }();
    return split;
}

std::shared_ptr<void> pinServers()
{
    auto before = std::make_shared<cpu_set_t>();
    CPU_ZERO(before.get());
    // Without the old mask there would be nothing to restore, so the thread is left unpinned.
    if (::sched_getaffinity(0, sizeof *before, before.get()) != 0)
        return nullptr;
    cpu_set_t servers;
    CPU_ZERO(&servers);
    std::istringstream list(cores().servers);
    std::string cpu;
    while (std::getline(list, cpu, ','))
        CPU_SET(std::stoi(cpu), &servers);
    ::sched_setaffinity(0, sizeof servers, &servers);
    // The guard holds a null pointer, yet its deleter still runs when the last copy goes, so
    // comparing it with nullptr does not tell whether pinning took place. The deleter acts on the
    // thread it runs on, so the guard has to be dropped on the thread that called pinServers.
    return std::shared_ptr<void>(nullptr, [before](void*) { ::sched_setaffinity(0, sizeof *before, before.get()); });
}

std::uint16_t sparePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 in the address, which makes the kernel choose a free one; getsockname then
    // tells which. The port is released again before it is returned, not reserved, and 0 means
    // that no port was found.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

pid_t spawn(const std::vector<std::string>& arguments, const char* outputPath)
{
    // The pointers lead into the caller's strings, which outlive the call. The cast is there only
    // because posix_spawnp takes non-const pointers, and the list has to end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // These actions take place in the child, so this process keeps its own output streams. The
    // output file is emptied on each start, so a reader sees the text of the latest run only.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // Errors come back as the result, and pid is not specified then, so it is set to -1 again. On
    // success the caller owns the child and has to wait for it.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Members go in reverse order, so the server is destroyed before the DNS-SD object that is
// installed for it.
struct OwnServer::State {
    Net::InProcessDnsSd dnsSd; // published inside the process only
    IPtr<HTTP::MultiThreadedServer> server;
};

OwnServer::OwnServer(const std::vector<HTTP::IRequestHandler*>& handlers)
    : m_state(std::make_unique<State>())
{
    // Installed before the server is made and started, so that the server finds this backend and
    // not another.
    Net::DnsSdBackend::install(&m_state->dnsSd);
    const std::uint16_t port = sparePort();
    m_state->server = makeObject<HTTP::MultiThreadedServer>(
        "bench", "qadrot", port, static_cast<std::uint16_t>(port + 1), kWorkers, nullptr);
    for (HTTP::IRequestHandler* handler : handlers)
        m_state->server->addRequestHandler(handler);
    if (m_state->server->start(1024) != 0)
        return;
    // The port reads 0 until the server is up. Work queued for the main thread is run while
    // waiting, because this thread is busy here and would not get to it otherwise.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (m_state->server->getDescription().getPort() == 0 && std::chrono::steady_clock::now() < deadline) {
        Services::runMainThreadPass();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only the port asked for counts. If the server ended up on another one or the time ran out,
    // m_port stays 0, which callers read as not up.
    if (m_state->server->getDescription().getPort() == port)
        m_port = port;
}

OwnServer::~OwnServer()
{
    // The server is stopped and released while the backend is still installed; only then is the
    // backend taken away, just before State destroys it.
    static_cast<void>(m_state->server->stop()); // 0
    m_state->server = nullptr;
    Net::DnsSdBackend::install(nullptr);
}

Nginx::Nginx(const std::filesystem::path& folder, const std::string& locations)
{
    const std::uint16_t port = sparePort();
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before nginx starts and reads it. "daemon off" keeps nginx the direct child, so that m_pid
    // is the master process to wait for and to sum CPU time over. The temporary paths lie in the
    // given folder, so the system's own folders are not needed.
    std::ofstream(folder / "nginx.conf") << "worker_processes " << kWorkers << ";\n"
                                         << "daemon off;\n"
                                         << "pid " << (folder / "nginx.pid").string() << ";\n"
                                         << "error_log " << (folder / "error.log").string() << ";\n"
                                         << "events { worker_connections 1024; }\n"
                                         << "http {\n"
                                         << "  access_log off;\n"
                                         << "  server_tokens off;\n"
                                         << "  default_type text/plain;\n"
                                         << "  keepalive_requests 1000000000;\n"
                                         << "  keepalive_timeout 75s;\n"
                                         << "  sendfile on;\n"
                                         << "  tcp_nopush on;\n"
                                         << "  tcp_nodelay on;\n"
                                         << "  open_file_cache max=1000 inactive=60s;\n"
                                         << "  client_body_temp_path " << folder.string() << ";\n"
                                         << "  proxy_temp_path " << folder.string() << ";\n"
                                         << "  fastcgi_temp_path " << folder.string() << ";\n"
                                         << "  uwsgi_temp_path " << folder.string() << ";\n"
                                         << "  scgi_temp_path " << folder.string() << ";\n"
                                         << "  server {\n"
                                         << "    listen 127.0.0.1:" << port << ";\n"
                                         << locations << "  }\n"
                                         << "}\n";
    // The child inherits the calling thread's cores, so nginx runs on the servers' cores only if
    // the pinServers guard is held here. The -e option covers errors that occur before the
    // configuration is read.
    m_pid = spawn({ "nginx", "-p", folder.string(), "-e", (folder / "error.log").string(), "-c",
                      (folder / "nginx.conf").string() },
        (folder / "nginx.out").c_str());
    if (m_pid == -1)
        return;
    // Up when the port answers; at most five seconds.
    for (int i = 0; i < 100; ++i) {
        // If the port never answers, m_port stays 0 but m_pid is kept, so the destructor still
        // ends the process.
        if (answersOn(port)) {
            m_port = port;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

Nginx::~Nginx()
{
    // Needed for more than tidiness: kill with -1 would signal every process this user may signal.
    if (m_pid == -1)
        return;
    ::kill(m_pid, SIGQUIT);
    // SIGQUIT lets nginx finish its open requests. Waiting reaps it and makes sure it no longer
    // uses the folder when the caller removes that.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
}

Series alternate(const std::filesystem::path& folder, const std::vector<Target>& targets)
{
    Series series;
    series.samples.resize(targets.size());
    for (const Target& target : targets) {
        // Checked for each target just before its warm-up, so a target that is down ends the
        // series before the first sample is kept.
        if (target.port == 0) {
            series.failure = target.name + " did not come up";
            return series;
        }
        // The warm-up's figures are dropped; only its failure matters, and measure has then
        // already written the reason into the series.
        if (!measure(folder, target, kWarmUpSeconds, series.failure))
            return series;
    }
    for (int round = 0; round < kSamples; ++round) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            // With three targets the rounds run 0 1 2, then 1 2 0, then 2 0 1. Samples are stored
            // under the target's own index, so entry n of each list comes from round n, which
            // report relies on.
            const std::size_t which = (i + static_cast<std::size_t>(round)) % targets.size();
            const std::optional<Sample> sample = measure(folder, targets[which], kSeconds, series.failure);
            if (!sample)
                return series;
            series.samples[which].push_back(*sample);
        }
    }
    return series;
}

void report(benchmark::State& state, const std::string& title, const std::vector<Target>& targets, const Series& series)
{
    // Needs at least one target and at least one sample for each, as the minimum and maximum below
    // are dereferenced unchecked. A series with a failure may not meet this, so callers look at
    // the failure first.
    const std::size_t reference = targets.size() - 1;
    const auto rates = [&](std::size_t t) {
        std::vector<double> values;
        for (const Sample& s : series.samples[t])
            values.push_back(s.rate);
        return values;
    };
    const auto cpus = [&](std::size_t t) {
        std::vector<double> values;
        for (const Sample& s : series.samples[t])
            values.push_back(s.cpuMicroseconds);
        return values;
    };
    const auto p99s = [&](std::size_t t) {
        std::vector<double> values;
        for (const Sample& s : series.samples[t])
            values.push_back(s.p99Microseconds);
        return values;
    };
    std::printf("%s: %d workers each, wrk -t%d -c%d on cores %s, servers on cores %s; %d alternating samples of %d s "
                "after %d s of warm-up; median (min-max)\n",
        title.c_str(), kWorkers, cores().loadCount, kConnections, cores().load.c_str(), cores().servers.c_str(),
        kSamples, kSeconds, kWarmUpSeconds);
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const std::vector<double> r = rates(t);
        const std::vector<double> c = cpus(t);
        std::printf("  %-22s %9.0f req/s (%.0f-%.0f)   CPU %7.1f us/req (%.1f-%.1f)", targets[t].name.c_str(),
            median(r), *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end()), median(c),
            *std::min_element(c.begin(), c.end()), *std::max_element(c.begin(), c.end()));
        const std::vector<double> l = p99s(t);
        std::printf("   p99 %8.0f us (%.0f-%.0f)", median(l), *std::min_element(l.begin(), l.end()),
            *std::max_element(l.begin(), l.end()));
        state.counters[targets[t].name + "_req_per_s"] = median(r);
        state.counters[targets[t].name + "_cpu_us"] = median(c);
        state.counters[targets[t].name + "_p99_us"] = median(l);
        if (t != reference) {
            // The ratio of the medians, and the spread of the ratios within each round.
            std::vector<double> roundRatios;
            // Both lists are in round order, so each ratio compares runs made close together.
            // Rates of 100, 110, 120 against 100, 100, 120 give round ratios of 1.0, 1.1 and 1.0,
            // while the ratio of the medians is 110 / 100 = 1.1.
            const std::vector<double> ref = rates(reference);
            for (std::size_t i = 0; i < r.size(); ++i)
                roundRatios.push_back(r[i] / ref[i]);
            const double rateRatio = median(r) / median(ref);
            const double cpuRatio = median(c) / median(cpus(reference));
            const double referenceP99 = median(p99s(reference));
            // The reference's median is 0 when wrk's 99% line was not found, and the ratio is then
            // given as 0 instead of dividing by it.
            const double p99Ratio = referenceP99 > 0 ? median(l) / referenceP99 : 0.0;
            std::printf("   rate ratio %.2f (rounds %.2f-%.2f), CPU ratio %.2f, p99 ratio %.2f", rateRatio,
                *std::min_element(roundRatios.begin(), roundRatios.end()),
                *std::max_element(roundRatios.begin(), roundRatios.end()), cpuRatio, p99Ratio);
            state.counters[targets[t].name + "_rate_ratio"] = rateRatio;
            state.counters[targets[t].name + "_cpu_ratio"] = cpuRatio;
            state.counters[targets[t].name + "_p99_ratio"] = p99Ratio;
        }
        std::printf("\n");
    }
    // The averages over 1, 5 and 15 minutes show how busy the machine was besides. The line is
    // left out when the system does not supply all three.
    double load[3] = {};
    if (::getloadavg(load, 3) == 3)
        std::printf("  machine load average %.1f %.1f %.1f over %u cores\n", load[0], load[1], load[2],
            std::thread::hardware_concurrency());
}

bool withServer(
    const std::vector<HTTP::IRequestHandler*>& handlers, const std::function<void(std::uint16_t port)>& work)
{
    // The server lives as long as this scope, so it is stopped after the work returns, and also
    // when the work throws. The work must therefore not keep using the port afterwards.
    OwnServer server(handlers);
    if (server.getPort() == 0)
        return false;
    work(server.getPort());
    return true;
}

} // namespace LoadRun
