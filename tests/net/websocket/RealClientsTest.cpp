// netdemo's WebSocket echo on /ws, run as its own process, against real clients: Node's ws,
// Python's websockets and headless Chromium on netdemo's page. Each peer sends texts of the sizes
// below (characters of one to four UTF-8 bytes), checks every echo against what it sent, closes
// with 1000 and prints one line per step. scripts/setup.sh installs the peers.

#include "../support/ChildProcess.h"
#include "../support/Loopback.h"
#include "../support/RawClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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
    { "HeadlessChromium",
        { "node", "-e",
            "require('" + kPeers + "/node/node_modules/ws'); require('fs').accessSync('/usr/bin/chromium', 1)" },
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

// Real clients that offer two sub-protocols, each in its own spelling of the list: the 101 names
// one of them (both refuse an answer that names the whole list).
TEST_F(NetdemoEcho, OfferedSubProtocolsGetOneAnsweredToRealClients)
{
    int status = -1;
    static_cast<void>(ChildProcess::run(kRealClients[0].probe, 30s, &status)); // the status tells
    if (status != 0)
        GTEST_SKIP() << "Node's ws is not installed (scripts/setup.sh installs it)";
    const std::string url = "ws://127.0.0.1:" + std::to_string(m_port) + "/ws";
    // ws writes the offer as "chat,duvevi".
    std::string report = ChildProcess::run(
        { "env", "WS_PROTOCOLS=chat,duvevi", "node", kPeers + "/node/echo-client.js", url, "125" }, 60s, &status);
    EXPECT_EQ(report, "protocol chat\n125 identical\nclosed 1000\n");
    EXPECT_EQ(status, 0);

    static_cast<void>(ChildProcess::run(kRealClients[2].probe, 30s, &status)); // the status tells
    if (status != 0)
        GTEST_SKIP() << "headless Chromium is not installed (scripts/setup.sh installs it)";
    // A browser writes it as "chat, duvevi".
    report = ChildProcess::run(
        { "node", kPeers + "/node/chromium-page.js", "/usr/bin/chromium",
            "http://127.0.0.1:" + std::to_string(m_port) + "/ws.html?sizes=125&protocols=chat,duvevi" },
        90s, &status);
    EXPECT_EQ(report, "echo ok protocol chat\n125 identical\nclosed 1000\n");
    EXPECT_EQ(status, 0) << report;
}

// netdemo with eight workers: the echo goes out on the pool, so a client that never reads holds
// one worker at most until the send bound, never the input thread every client shares.
class NetdemoEchoConcurrency : public testing::Test {
protected:
    void SetUp() override
    {
        auto [probe, port] = NetTestSupport::listenOnFreePort();
        ASSERT_TRUE(probe);
        probe->close();
        m_demo = std::make_unique<ChildProcess>(
            std::vector<std::string> { NETDEMO_PATH, "http-serve", std::to_string(port), "8", "300" });
        ASSERT_TRUE(m_demo->isStarted());
        for (int i = 0; i < 1000 && m_demo->output().find("listening on port ") == std::string::npos; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_NE(m_demo->output().find("listening on port "), std::string::npos) << m_demo->output();
        m_port = port;
    }

    std::unique_ptr<RawClient> connect() const
    {
        auto client = std::make_unique<RawClient>(m_port);
        EXPECT_TRUE(client->send(kUpgrade));
        EXPECT_TRUE(client->receiveHead().starts_with("HTTP/1.1 101 "));
        return client;
    }

    // Clients each echo texts one after another; the round trips' 99th percentile, in
    // microseconds, and whether every echo came back exact.
    std::pair<std::int64_t, bool> echoFromMany(int clients, int texts)
    {
        std::vector<std::vector<std::int64_t>> times(static_cast<std::size_t>(clients));
        std::atomic<bool> exact { true };
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                auto client = connect();
                for (int t = 0; t < texts; ++t) {
                    std::string text = "client " + std::to_string(c) + " text " + std::to_string(t);
                    text.resize(64, '.');
                    // A masked frame with the zero key carries the text as it is.
                    const std::string frame = std::string("\x81\xC0\x00\x00\x00\x00", 6) + text;
                    const auto start = std::chrono::steady_clock::now();
                    if (!client->send(frame) || client->receive(66, 10s) != std::string("\x81\x40", 2) + text) {
                        exact = false;
                        return;
                    }
                    times[static_cast<std::size_t>(c)].push_back(
                        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                            .count());
                }
            });
        for (auto& thread : threads)
            thread.join();
        std::vector<std::int64_t> all;
        for (const auto& list : times)
            all.insert(all.end(), list.begin(), list.end());
        if (all.size() != static_cast<std::size_t>(clients * texts))
            exact = false;
        std::sort(all.begin(), all.end());
        return { all.empty() ? 0 : all[all.size() * 99 / 100], exact.load() };
    }

    std::unique_ptr<ChildProcess> m_demo;
    std::uint16_t m_port = 0;
};

TEST_F(NetdemoEchoConcurrency, AClientThatNeverReadsIsDroppedAndTheOthersLoseNothing)
{
    const auto [quietP99, quietExact] = echoFromMany(63, 1000);
    EXPECT_TRUE(quietExact);

    auto silent = connect();
    std::atomic<bool> flooding { true };
    std::chrono::steady_clock::time_point floodEnded;
    std::thread flood([&] {
        // 60 KiB texts it asks to have echoed and never reads; its own sends end once it is dropped.
        const std::string frame = std::string("\x81\xFE\xF0\x00\x00\x00\x00\x00", 8) + std::string(0xF000, 's');
        while (silent->send(frame)) { }
        floodEnded = std::chrono::steady_clock::now();
        flooding = false;
    });
    const auto floodStart = std::chrono::steady_clock::now();
    const auto [loadedP99, loadedExact] = echoFromMany(63, 1000);
    flood.join();
    EXPECT_TRUE(loadedExact) << "an echo of the 63 was lost or wrong";
    EXPECT_FALSE(flooding);
    // Dropped within the send bound (5 s) and a second of its stop reading.
    EXPECT_LT(floodEnded - floodStart, 6s + 5s) << "time to fill its buffers included";
    RecordProperty("p99_us_without_silent_client", std::to_string(quietP99));
    RecordProperty("p99_us_with_silent_client", std::to_string(loadedP99));
    std::printf("p99 of 63 echoing clients: %lld us alone, %lld us beside a client that never reads\n",
        static_cast<long long>(quietP99), static_cast<long long>(loadedP99));
}

} // namespace
