#pragma once

#include "tests/net/support/ChildProcess.h"
#include "tests/net/support/PrivateAvahiDaemon.h"
#include "tests/support/TemporaryFolder.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Nodes in processes of their own (remote_test_node), watched through what they print.
namespace RemoteTest {

inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline bool contains(NetTestSupport::ChildProcess& process, const std::string& text)
{
    return process.output().find(text) != std::string::npos;
}

// Nodes that find each other through a private avahi-daemon, all inside the daemon's network
// namespace, which has nothing but its loopback interface. Needs root (skipped otherwise).
class NodesInAvahiNamespace : public testing::Test {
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

    // remote_test_node (at nodePath) with the arguments, inside the namespace with the hosts file
    // above.
    std::unique_ptr<NetTestSupport::ChildProcess> startNode(const std::string& nodePath, const std::string& arguments)
    {
        const std::string script = "mount --bind " + m_hosts + " /etc/hosts && exec " + nodePath + " " + arguments;
        return std::make_unique<NetTestSupport::ChildProcess>(std::vector<std::string> {
            "nsenter", "-t", std::to_string(m_daemon.daemonPid()), "-n", "--", "unshare", "-m", "sh", "-c", script });
    }

    TestSupport::TemporaryFolder m_folder;
    NetTestSupport::PrivateAvahiDaemon m_daemon;
    std::string m_hosts;
};

} // namespace RemoteTest
