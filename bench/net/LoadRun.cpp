#include "LoadRun.h"

#include "net/discovery/InProcessDnsSd.h"
#include "net/http/MultiThreadedServer.h"
#include "services/MainThreadPass.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

extern char** environ;

namespace LoadRun {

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

std::optional<double> measure(const std::filesystem::path& folder, std::uint16_t port, const std::string& path)
{
    const std::filesystem::path output = folder / "wrk.txt";
    const pid_t wrk = spawn({ "wrk", "-t4", "-c" + std::to_string(kConnections), "-d" + std::to_string(kSeconds) + "s",
                                "http://127.0.0.1:" + std::to_string(port) + path },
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

bool withServer(
    const std::vector<HTTP::IRequestHandler*>& handlers, const std::function<void(std::uint16_t port)>& work)
{
    Net::InProcessDnsSd dnsSd; // published inside the process only
    Net::DnsSdBackend::install(&dnsSd);
    bool ran = false;
    {
        const std::uint16_t port = sparePort();
        auto server = makeObject<HTTP::MultiThreadedServer>(
            "bench", "qadrot", port, static_cast<std::uint16_t>(port + 1), kWorkers, nullptr);
        for (HTTP::IRequestHandler* handler : handlers)
            server->addRequestHandler(handler);
        if (server->start(1024) == 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (server->getDescription().getPort() == 0 && std::chrono::steady_clock::now() < deadline) {
                Services::runMainThreadPass();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (server->getDescription().getPort() == port) {
                work(port);
                ran = true;
            }
        }
        static_cast<void>(server->stop()); // 0
    }
    Net::DnsSdBackend::install(nullptr);
    return ran;
}

std::optional<double> measureServer(
    const std::filesystem::path& folder, const std::vector<HTTP::IRequestHandler*>& handlers, const std::string& path)
{
    std::optional<double> rate;
    static_cast<void>(withServer(handlers, [&](std::uint16_t port) { rate = measure(folder, port, path); }));
    return rate;
}

std::optional<double> measureNginx(
    const std::filesystem::path& folder, const std::string& locations, const std::string& path)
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
                                         << locations << "  }\n"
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
            rate = measure(folder, port, path);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(nginx, SIGQUIT);
    int status = 0;
    ::waitpid(nginx, &status, 0);
    return rate;
}

} // namespace LoadRun
