// Where the host's plug-in serves, as the host reports it.
#include "tests/host/support/HostProcess.h"
#include "tests/net/support/PrivateAvahiDaemon.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace HostTest;
using namespace std::chrono_literals;

const std::string kBundle = PLUGIN_BUNDLE_FOLDER;
// The ports the plug-in's server tries, in order.
constexpr int kFirstServerPort = 45000;
constexpr int kServerPorts = 10;

// The port of the first "serving at http://localhost:PORT/" line; 0 without one.
int servedPort(const std::string& output)
{
    const std::string serving = "serving at http://localhost:";
    const std::size_t at = output.find(serving);
    return at == std::string::npos ? 0 : std::stoi(output.substr(at + serving.size()));
}

// The output of a command run to its end (standard error included).
std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, got);
        ::pclose(pipe);
    }
    return output;
}

TEST(HostServer, TheHostPrintsTheAddressItServesAt)
{
    TestSupport::TemporaryFolder folder;
    const HostRun run = runHost({ "--settings", (folder.path() / "settings.txt").string(), kBundle }, "quit\n");
    EXPECT_EQ(run.status, 0) << run.output;
    const int port = servedPort(run.output);
    EXPECT_GE(port, kFirstServerPort) << run.output;
    EXPECT_LT(port, kFirstServerPort + kServerPorts) << run.output;
    EXPECT_EQ(run.output.find("not listening"), std::string::npos) << run.output;
}

TEST(HostServer, WithEveryPortBusyTheFailureIsPrintedAndTheConsoleAnswers)
{
    // Every port of the range held here, as the server binds them (address reuse on). A port
    // another program holds is waited for a while: held by someone else, it might come free while
    // the host starts.
    std::vector<int> held;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (int port = kFirstServerPort; port <= kFirstServerPort + kServerPorts;) {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(socket, 0);
        const int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(socket, 1) == 0) {
            held.push_back(socket);
            ++port;
            continue;
        }
        ::close(socket);
        if (std::chrono::steady_clock::now() > deadline) {
            for (const int mine : held)
                ::close(mine);
            GTEST_SKIP() << "another program holds port " << port;
        }
        std::this_thread::sleep_for(100ms);
    }
    TestSupport::TemporaryFolder folder;
    const HostRun run = runHost({ "--settings", (folder.path() / "settings.txt").string(), kBundle }, "help\nquit\n");
    for (const int socket : held)
        ::close(socket);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(servedPort(run.output), 0) << run.output;
    EXPECT_NE(run.output.find("the device's server is not listening"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("commands: quit"), std::string::npos) << "the console answers: " << run.output;
}

TEST(HostServer, TheServiceIsAnnouncedOverDnsSd)
{
    // An mDNS daemon of the test's own, on the tests' private bus (where the host announces too).
    NetTestSupport::PrivateAvahiDaemon daemon;
    std::string failure;
    bool refused = false;
    if (!daemon.start(failure, refused)) {
        if (refused)
            GTEST_SKIP() << failure;
        FAIL() << failure;
    }
    TestSupport::TemporaryFolder folder;
    HostProcess host({ "--settings", (folder.path() / "settings.txt").string(), kBundle });
    ASSERT_TRUE(host.waitForOutput("type \"quit\"", 30s)) << host.output();
    const int port = servedPort(host.output());
    ASSERT_NE(port, 0) << host.output();
    const std::string portField = ";" + std::to_string(port) + ";";
    std::string found;
    for (int attempt = 0; attempt < 10 && found.find(portField) == std::string::npos; ++attempt)
        found = commandOutput("avahi-browse --resolve --terminate --parsable _qadrot._tcp");
    host.write("quit\n");
    EXPECT_EQ(host.wait(30s), 0) << host.output();
    EXPECT_NE(found.find(portField), std::string::npos) << found;
    for (const char* key : { "\"UID=", "\"Protocol Version=1.0\"", "\"WebSocketSupport=true\"" })
        EXPECT_NE(found.find(key), std::string::npos) << key << " in " << found;
}

} // namespace
