// Two nodes, each in a process of its own (one local node per process), find each other through a
// private avahi-daemon and call each other over HTTP, all inside the daemon's network namespace,
// which has nothing but its loopback interface.

#include "tests/net/support/ChildProcess.h"
#include "tests/net/support/PrivateAvahiDaemon.h"
#include "tests/support/TemporaryFolder.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using NetTestSupport::ChildProcess;
using namespace std::chrono_literals;

namespace {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The ID the node printed first.
std::string betaID(ChildProcess& process)
{
    const std::string& output = process.output();
    return output.rfind("id ", 0) == 0 ? output.substr(3, 32) : std::string();
}

bool contains(ChildProcess& process, const std::string& text)
{
    return process.output().find(text) != std::string::npos;
}

class RemoteTwoNodeProcesses : public testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root for network namespaces";
        std::string failure;
        bool refused = false;
        if (!m_daemon.start(failure, refused)) {
            if (refused)
                GTEST_SKIP() << failure;
            FAIL() << failure;
        }
        // The daemon names services by this machine's host name in ".local": the nodes' name
        // look-ups find it at the namespace's loopback address.
        char host[256] = {};
        ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
        m_hosts = (m_folder.path() / "hosts").string();
        std::ofstream(m_hosts) << "127.0.0.1 localhost\n127.0.0.1 " << host << ".local " << host << ".local.\n";
    }

    // A node inside the daemon's network namespace, with the hosts file above.
    std::unique_ptr<ChildProcess> startNode(const std::string& name)
    {
        const std::string script = "mount --bind " + m_hosts + " /etc/hosts && exec " + REMOTE_TEST_NODE_PATH
            + " --name " + name + " --call-peers --call-timeout 5000";
        return std::make_unique<ChildProcess>(std::vector<std::string> {
            "nsenter", "-t", std::to_string(m_daemon.daemonPid()), "-n", "--", "unshare", "-m", "sh", "-c", script });
    }

    TestSupport::TemporaryFolder m_folder;
    NetTestSupport::PrivateAvahiDaemon m_daemon;
    std::string m_hosts;
};

} // namespace

TEST_F(RemoteTwoNodeProcesses, FindEachOtherCallEachOtherAndNoticeAKilledPeer)
{
    std::unique_ptr<ChildProcess> alpha = startNode("Alpha");
    std::unique_ptr<ChildProcess> beta = startNode("Beta");
    ASSERT_TRUE(alpha->isStarted() && beta->isStarted());

    const bool called = waitUntil(
        [&] {
            return contains(*alpha, "connected Beta") && contains(*beta, "connected Alpha")
                && contains(*alpha, "passCollection") && contains(*beta, "passCollection");
        },
        30s);
    ASSERT_TRUE(called) << "Alpha:\n" << alpha->output() << "Beta:\n" << beta->output();
    for (ChildProcess* node : { alpha.get(), beta.get() }) {
        const std::string& output = node->output();
        EXPECT_NE(output.find("getClasses 2"), std::string::npos) << output;
        EXPECT_NE(output.find("createInstance ok"), std::string::npos) << output;
        EXPECT_NE(output.find("getSystemInfo ok"), std::string::npos) << output;
        EXPECT_NE(output.find("releaseInstance done"), std::string::npos) << output;
        EXPECT_NE(output.find("passCollection 1"), std::string::npos) << output;
        EXPECT_NE(output.find("call from"), std::string::npos) << "the peer's calls passed the filter: " << output;
        EXPECT_EQ(output.find("connected Alpha", output.find("connected Alpha") + 1), std::string::npos)
            << "one node per peer: " << output;
    }

    // A killed node leaves no word: its service goes with its bus connection.
    ASSERT_EQ(::kill(beta->pid(), SIGKILL), 0);
    EXPECT_TRUE(waitUntil([&] { return contains(*alpha, "left Beta"); }, 30s)) << alpha->output();
    // Beta's test object on Alpha (handed out to Beta, never released) went with Beta.
    EXPECT_TRUE(contains(*alpha, "disconnected Beta " + betaID(*beta) + " holding 1")) << alpha->output();
    EXPECT_TRUE(contains(*alpha, "left Beta holding 0")) << alpha->output();
    const std::string& output = alpha->output();
    EXPECT_EQ(output.find("disconnected Beta", output.find("disconnected Beta") + 1), std::string::npos)
        << "told once: " << output;

    ASSERT_EQ(::kill(alpha->pid(), SIGTERM), 0);
    EXPECT_EQ(alpha->waitForExit(20s), 0) << "ended cleanly (no failure or leak report): " << alpha->output();
}
