// netdemo's WebSocket echo on /ws, run as its own process, against real clients: Node's ws,
// Python's websockets and headless Chromium on netdemo's page. Each peer sends texts of the sizes
// below (characters of one to four UTF-8 bytes), checks every echo against what it sent, closes
// with 1000 and prints one line per step. scripts/setup.sh installs the peers.

#include "../support/ChildProcess.h"
#include "../support/Loopback.h"
#include "../support/RawClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using NetTestSupport::ChildProcess;
using NetTestSupport::RawClient;
using namespace std::chrono_literals;

namespace {

// Both sides of the 7-bit, 16-bit and 64-bit length forms, and a large message.
const std::vector<int> kSizes { 125, 126, 65535, 65536, 1000000 };

const std::string kPeers = PEERS_PATH;

const std::string kUpgrade = "GET /ws HTTP/1.1\r\n"
                             "Host: 127.0.0.1\r\n"
                             "Upgrade: websocket\r\n"
                             "Connection: Upgrade\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                             "Sec-WebSocket-Version: 13\r\n\r\n";
const std::string kMaskedHello("\x81\x85\x37\xfa\x21\x3d\x7f\x9f\x4d\x51\x58", 11);

// netdemo's HTTP server with the echo, for the test's duration (bounded: it stops by itself).
class NetdemoEcho : public testing::Test {
protected:
    void SetUp() override
    {
        auto [probe, port] = NetTestSupport::listenOnFreePort();
        ASSERT_TRUE(probe);
        probe->close();
        m_demo = std::make_unique<ChildProcess>(
            std::vector<std::string> { NETDEMO_PATH, "http-serve", std::to_string(port), "2", "120" });
        ASSERT_TRUE(m_demo->isStarted());
        const std::string listening = "listening on port ";
        for (int i = 0; i < 1000 && m_demo->output().find(listening) == std::string::npos; ++i)
            std::this_thread::sleep_for(10ms);
        const std::size_t at = m_demo->output().find(listening);
        ASSERT_NE(at, std::string::npos) << m_demo->output();
        m_port = static_cast<std::uint16_t>(std::stoi(m_demo->output().substr(at + listening.size())));
    }

    // An upgraded connection to /ws.
    std::unique_ptr<RawClient> connect() const
    {
        auto client = std::make_unique<RawClient>(m_port);
        EXPECT_TRUE(client->isConnected());
        EXPECT_TRUE(client->send(kUpgrade));
        const std::string head = client->receiveHead();
        EXPECT_TRUE(head.starts_with("HTTP/1.1 101 ")) << head;
        return client;
    }

    // One line of netdemo's /proc status, in KiB: VmRSS, VmHWM...
    [[nodiscard]] long statusKiB(const std::string& field) const
    {
        std::ifstream status("/proc/" + std::to_string(m_demo->pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(field + ":"))
                return std::stol(line.substr(field.size() + 1));
        return -1;
    }

    std::unique_ptr<ChildProcess> m_demo;
    std::uint16_t m_port = 0;
};

struct Peer {
    const char* name;
    std::vector<std::string> probe; // exits 0 when the peer is installed
    std::vector<std::string> (*command)(std::uint16_t port, const std::vector<std::string>& sizes);
    const char* firstLine; // what the peer reports before the sizes, if anything
};

const Peer kRealClients[] = {
    { "NodeWs", { "node", "-e", "require('" + kPeers + "/node/node_modules/ws')" },
        [](std::uint16_t port, const std::vector<std::string>& sizes) {
            std::vector<std::string> command { "node", kPeers + "/node/echo-client.js",
                "ws://127.0.0.1:" + std::to_string(port) + "/ws" };
            command.insert(command.end(), sizes.begin(), sizes.end());
            return command;
        },
        "" },
    { "PythonWebsockets", { "/usr/bin/python3", "-c", "import websockets" },
        [](std::uint16_t port, const std::vector<std::string>& sizes) {
            std::vector<std::string> command { "/usr/bin/python3", kPeers + "/python/echo_client.py",
                "ws://127.0.0.1:" + std::to_string(port) + "/ws" };
            command.insert(command.end(), sizes.begin(), sizes.end());
            return command;
        },
        "" },
    // The page sends a greeting first and shows "echo ok" when every echo was identical.
    { "HeadlessChromium", { "node", "-e", "require('" + kPeers + "/node/node_modules/ws'); require('fs').accessSync('/usr/bin/chromium', 1)" },
        [](std::uint16_t port, const std::vector<std::string>& sizes) {
            std::string list;
            for (const std::string& size : sizes)
                list += (list.empty() ? "" : ",") + size;
            return std::vector<std::string> { "node", kPeers + "/node/chromium-page.js", "/usr/bin/chromium",
                "http://127.0.0.1:" + std::to_string(port) + "/ws.html?sizes=" + list };
        },
        "echo ok\n" },
};

void PrintTo(const Peer& peer, std::ostream* out)
{
    *out << peer.name;
}

class RealClientEcho : public NetdemoEcho, public testing::WithParamInterface<Peer> { };

TEST_P(RealClientEcho, EveryLengthFormRoundTripsIdentical)
{
    const Peer& peer = GetParam();
    int status = -1;
    static_cast<void>(ChildProcess::run(peer.probe, 30s, &status)); // the status tells
    if (status != 0)
        GTEST_SKIP() << peer.name << " is not installed (scripts/setup.sh installs it)";

    std::vector<std::string> sizes;
    std::string expected = peer.firstLine;
    for (const int size : kSizes) {
        sizes.push_back(std::to_string(size));
        expected += std::to_string(size) + " identical\n";
    }
    expected += "closed 1000\n";
    const std::string report = ChildProcess::run(peer.command(m_port, sizes), 90s, &status);
    EXPECT_EQ(report, expected);
    EXPECT_EQ(status, 0) << report;
}

INSTANTIATE_TEST_SUITE_P(Peers, RealClientEcho, testing::ValuesIn(kRealClients),
    [](const testing::TestParamInfo<Peer>& info) { return std::string(info.param.name); });

// A header that announces 2^40 bytes is refused from the header alone: the close frame (1009,
// message too big) comes without waiting for payload, the process's peak memory stays where it
// was, and the server goes on serving.
TEST_F(NetdemoEcho, HugeAnnouncedFrameClosesAtOnceWithoutMemorySpike)
{
    {
        auto warm = connect(); // the first connection's one-time allocations
        ASSERT_TRUE(warm->send(kMaskedHello));
        ASSERT_EQ(warm->receive(7), std::string("\x81\x05Hello", 7));
    }
    auto client = connect();
    // Writing 5 resets the peak resident size to the current one.
    std::ofstream("/proc/" + std::to_string(m_demo->pid()) + "/clear_refs") << "5" << std::flush;
    const long before = statusKiB("VmHWM");
    ASSERT_GT(before, 0);
    ASSERT_LE(before, statusKiB("VmRSS") + 1024) << "the peak could not be reset";

    ASSERT_TRUE(client->send(std::string("\x81\xFF\x00\x00\x01\x00\x00\x00\x00\x00\x01\x02\x03\x04", 14)));
    std::string rest;
    EXPECT_TRUE(client->closedWithin(5s, &rest));
    EXPECT_EQ(rest, std::string("\x88\x02\x03\xF1", 4));
    EXPECT_LT(statusKiB("VmHWM") - before, 4096) << "KiB of peak growth";

    auto next = connect();
    ASSERT_TRUE(next->send(kMaskedHello));
    EXPECT_EQ(next->receive(7), std::string("\x81\x05Hello", 7));
}

} // namespace
