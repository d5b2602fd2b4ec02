// remote_test_node as the serving (and opening) node of stream pairs, driven through its console
// pipe: a silent peer must not hold its main loop, and two nodes that found each other open a pair.

#include "tests/net/support/ChildProcess.h"
#include "tests/net/support/RawClient.h"
#include "tests/remote/support/NodeProcesses.h"
#include "tests/support/TemporaryFolder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using NetTestSupport::ChildProcess;
using NetTestSupport::RawClient;
using RemoteTest::contains;
using RemoteTest::waitUntil;
using namespace std::chrono_literals;

namespace {

// The first match's groups (the whole match first) of the pattern in the node's output; empty when
// there is none.
std::vector<std::string> find(ChildProcess& process, const std::regex& pattern)
{
    const std::string output = process.output();
    std::smatch match;
    if (!std::regex_search(output, match, pattern))
        return {};
    return std::vector<std::string>(match.begin(), match.end());
}

// A console pipe of a node.
class ConsolePipe {
public:
    explicit ConsolePipe(const std::filesystem::path& path)
        : m_path(path.string())
    {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
    }
    [[nodiscard]] bool isMade() const { return m_made; }
    [[nodiscard]] const std::string& path() const { return m_path; }
    // The node holds the pipe open for reading and writing, so opening it never waits.
    void send(const std::string& line) const { std::ofstream(m_path) << line << '\n' << std::flush; }

private:
    std::string m_path;
    bool m_made = false;
};

const std::regex kStreamsLine("streams qadrtp://([0-9A-F]{32}):([0-9]+) qadrtp://([0-9A-F]{32}):([0-9]+)");

} // namespace

TEST(RemoteStreamPairProcesses, SilentPeerLeavesTheConsoleAnsweringAndIsDroppedAfterTheBound)
{
    TestSupport::TemporaryFolder folder;
    ConsolePipe console(folder.path() / "console");
    ASSERT_TRUE(console.isMade());
    ChildProcess node({ REMOTE_TEST_NODE_PATH, "--name", "Server", "--binding", "NetworkProtocolHandler", "--console",
        console.path(), "--opening-timeout", "3000" });
    ASSERT_TRUE(node.isStarted());
    ASSERT_TRUE(waitUntil([&] { return contains(node, "sink "); }, 10s)) << node.output();
    console.send("start-streams");
    ASSERT_TRUE(waitUntil([&] { return contains(node, "start-streams 0"); }, 10s)) << node.output();
    const std::vector<std::string> streams = find(node, kStreamsLine);
    ASSERT_FALSE(streams.empty()) << node.output();

    RawClient reading(static_cast<std::uint16_t>(std::stoi(streams[2])));
    RawClient writing(static_cast<std::uint16_t>(std::stoi(streams[4])));
    ASSERT_TRUE(reading.isConnected() && writing.isConnected());
    // Both accepted and paired at the next poll, a second at most; the record is now awaited.
    std::this_thread::sleep_for(1500ms);
    const auto asked = std::chrono::steady_clock::now();
    console.send("ping");
    ASSERT_TRUE(waitUntil([&] { return contains(node, "pong"); }, 5s)) << node.output();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1000ms) << "the main loop went on while the peer was silent";

    EXPECT_TRUE(reading.closedWithin(5000ms)) << "dropped after the bound";
    EXPECT_TRUE(writing.closedWithin(1000ms));
    EXPECT_FALSE(contains(node, "stream opened")) << node.output();

    console.send("stop-streams");
    ASSERT_TRUE(waitUntil([&] { return contains(node, "streams stopped"); }, 5s)) << node.output();
    ASSERT_EQ(::kill(node.pid(), SIGTERM), 0);
    EXPECT_EQ(node.waitForExit(20s), 0) << "ended cleanly (no failure or leak report): " << node.output();
}

namespace {

class RemoteStreamPairProcessesFound : public RemoteTest::NodesInAvahiNamespace {
protected:
    // A node with the HTTP binding, driven through its pipe.
    std::unique_ptr<ChildProcess> startNode(const std::string& name, const ConsolePipe& console)
    {
        return NodesInAvahiNamespace::startNode(
            REMOTE_TEST_NODE_PATH, "--name " + name + " --console " + console.path());
    }
};

} // namespace

TEST_F(RemoteStreamPairProcessesFound, OneNodeOpensAPairToTheOthersStreamServer)
{
    ConsolePipe serverConsole(m_folder.path() / "server");
    ConsolePipe openerConsole(m_folder.path() / "opener");
    ASSERT_TRUE(serverConsole.isMade() && openerConsole.isMade());
    std::unique_ptr<ChildProcess> server = startNode("Server", serverConsole);
    std::unique_ptr<ChildProcess> opener = startNode("Opener", openerConsole);
    ASSERT_TRUE(server->isStarted() && opener->isStarted());
    ASSERT_TRUE(waitUntil([&] { return contains(*server, "sink ") && contains(*opener, "sink "); }, 10s));
    ASSERT_TRUE(waitUntil([&] { return contains(*opener, "connected Server"); }, 30s)) << opener->output();

    serverConsole.send("start-streams");
    ASSERT_TRUE(waitUntil([&] { return contains(*server, "start-streams 0"); }, 10s)) << server->output();
    const std::vector<std::string> streams = find(*server, kStreamsLine);
    ASSERT_FALSE(streams.empty()) << server->output();
    const std::string receiveAddress = "qadrtp://" + streams[1] + ":" + streams[2];
    const std::string sendAddress = "qadrtp://" + streams[3] + ":" + streams[4];
    const std::vector<std::string> sink = find(*server, std::regex("sink ([0-9A-F]{32})"));
    ASSERT_FALSE(sink.empty());
    const std::string sinkID = sink[1];

    openerConsole.send("open " + sendAddress + " " + receiveAddress + " " + sinkID);
    ASSERT_TRUE(waitUntil([&] { return contains(*opener, "received "); }, 15s)) << opener->output();
    EXPECT_TRUE(contains(*opener, "open ok")) << opener->output();
    EXPECT_TRUE(contains(*opener, "received welcome")) << opener->output();
    EXPECT_TRUE(contains(*server, "stream opened client yes")) << server->output();

    // A port nothing listens on: no pair, nothing left behind.
    openerConsole.send("open " + sendAddress + " " + sendAddress.substr(0, sendAddress.rfind(':')) + ":1 " + sinkID);
    EXPECT_TRUE(waitUntil([&] { return contains(*opener, "open failed"); }, 15s)) << opener->output();
    for (ChildProcess* node : { server.get(), opener.get() }) {
        ASSERT_EQ(::kill(node->pid(), SIGTERM), 0);
        EXPECT_EQ(node->waitForExit(20s), 0) << "ended cleanly: " << node->output();
    }
}
