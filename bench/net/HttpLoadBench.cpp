// The HTTP server under load, beside nginx: wrk drives both over loopback, one after the other in
// one run, with the same worker count, connections and reply bytes; the rates and their ratio go
// to the benchmark's counters. wrk and nginx come from the setup script; without them the
// benchmark is skipped.

#include "core/base/OneTimeProcedure.h"
#include "net/discovery/InProcessDnsSd.h"
#include "net/http/IRequest.h"
#include "net/http/IRequestHandler.h"
#include "net/http/IResponse.h"
#include "net/http/MultiThreadedServer.h"
#include "net/streams/NStream.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int kWorkers = 8;
constexpr int kConnections = 64;
constexpr int kSeconds = 5;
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

// A loopback port nothing listens on at the moment.
std::uint16_t sparePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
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
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// wrk against the URL: requests per second, or nothing when wrk failed or saw socket errors.
std::optional<double> measure(const std::filesystem::path& folder, std::uint16_t port)
{
    const std::filesystem::path output = folder / "wrk.txt";
    const pid_t wrk = spawn({ "wrk", "-t4", "-c" + std::to_string(kConnections), "-d" + std::to_string(kSeconds) + "s",
                                "http://127.0.0.1:" + std::to_string(port) + "/hello" },
        output.c_str());
    int status = 0;
    if (wrk == -1 || ::waitpid(wrk, &status, 0) != wrk || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch match;
    if (text.find("Socket errors") != std::string::npos || text.find("Non-2xx") != std::string::npos
        || !std::regex_search(text, match, std::regex("Requests/sec:\\s+([0-9.]+)")))
        return std::nullopt;
    return std::stod(match[1].str());
}

std::optional<double> measureOwnServer(const std::filesystem::path& folder)
{
    Net::InProcessDnsSd dnsSd; // published inside the process only
    Net::DnsSdBackend::install(&dnsSd);
    std::optional<double> rate;
    {
        const std::uint16_t port = sparePort();
        auto handler = makeObject<HelloHandler>();
        auto server = makeObject<HTTP::MultiThreadedServer>(
            "bench", "qadrot", port, static_cast<std::uint16_t>(port + 1), kWorkers, nullptr);
        server->addRequestHandler(handler.get());
        if (server->start(1024) == 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (server->getDescription().getPort() == 0 && std::chrono::steady_clock::now() < deadline) {
                globalMessenger()->dispatchPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (server->getDescription().getPort() == port)
                rate = measure(folder, port);
        }
        static_cast<void>(server->stop()); // 0
    }
    Net::DnsSdBackend::install(nullptr);
    return rate;
}

std::optional<double> measureNginx(const std::filesystem::path& folder)
{
    const std::uint16_t port = sparePort();
    std::ofstream(folder / "nginx.conf") << "worker_processes " << kWorkers << ";\n"
                                         << "daemon off;\n"
                                         << "pid " << (folder / "nginx.pid").string() << ";\n"
                                         << "error_log " << (folder / "error.log").string() << ";\n"
                                         << "events { worker_connections 1024; }\n"
                                         << "http {\n"
                                         << "  access_log off;\n"
                                         << "  server_tokens off;\n"
                                         << "  default_type text/plain;\n"
                                         << "  client_body_temp_path " << folder.string() << ";\n"
                                         << "  proxy_temp_path " << folder.string() << ";\n"
                                         << "  fastcgi_temp_path " << folder.string() << ";\n"
                                         << "  uwsgi_temp_path " << folder.string() << ";\n"
                                         << "  scgi_temp_path " << folder.string() << ";\n"
                                         << "  server {\n"
                                         << "    listen 127.0.0.1:" << port << ";\n"
                                         << "    location = /hello { return 200 \"hello\\n\"; }\n"
                                         << "  }\n"
                                         << "}\n";
    const pid_t nginx = spawn({ "nginx", "-p", folder.string(), "-e", (folder / "error.log").string(), "-c",
                                  (folder / "nginx.conf").string() },
        (folder / "nginx.out").c_str());
    if (nginx == -1)
        return std::nullopt;
    std::optional<double> rate;
    // Up when the port answers; at most five seconds.
    for (int i = 0; i < 100 && !rate; ++i) {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool up = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(probe);
        if (up)
            rate = measure(folder, port);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(nginx, SIGQUIT);
    int status = 0;
    ::waitpid(nginx, &status, 0);
    return rate;
}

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
        own = measureOwnServer(folder);
        nginx = measureNginx(folder);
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
