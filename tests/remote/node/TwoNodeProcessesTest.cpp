// Two nodes, each in a process of its own (one local node per process), find each other through a
// private avahi-daemon and call each other over HTTP, all inside the daemon's network namespace,
// which has nothing but its loopback interface.

#include "tests/net/support/ChildProcess.h"
#include "tests/remote/support/NodeProcesses.h"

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
using RemoteTest::contains;
using RemoteTest::waitUntil;
using namespace std::chrono_literals;

namespace {

// The ID the node printed first.
std::string betaID(ChildProcess& process)
{
    const std::string& output = process.output();
    return output.rfind("id ", 0) == 0 ? output.substr(3, 32) : std::string();
}

class RemoteTwoNodeProcesses : public RemoteTest::NodesInAvahiNamespace {
protected:
    std::unique_ptr<ChildProcess> startNode(const std::string& name)
    {
        return NodesInAvahiNamespace::startNode(
            REMOTE_TEST_NODE_PATH, "--name " + name + " --call-peers --call-timeout 5000");
    }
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
