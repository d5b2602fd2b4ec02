#include "../support/ChildProcess.h"
#include "../support/Loopback.h"
#include "../support/PrivateAvahiDaemon.h"

#include "net/sockets/NSocket.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using NetTestSupport::ChildProcess;
using namespace std::chrono_literals;

TEST(Netdemo, SendDeliversTheTextAndPrintsTheAnswer)
{
    auto [listener, port] = NetTestSupport::listenOnFreePort();
    ASSERT_TRUE(listener);
    ChildProcess demo({ NETDEMO_PATH, "send", "127.0.0.1", std::to_string(port), "hello", "3000" });
    ASSERT_TRUE(demo.isStarted());
    ASSERT_TRUE(listener->waitReady(NSocket::WaitKind::Readable, 10000));
    auto connection = listener->accept(nullptr, nullptr, NSocket::AcceptRetry::No);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->waitReady(NSocket::WaitKind::Readable, 10000));
    char text[16];
    ASSERT_EQ(connection->receive(text, 5), 5);
    EXPECT_EQ(std::string(text, 5), "hello");
    ASSERT_EQ(connection->send("back", 4), 4);
    connection->close();
    EXPECT_EQ(demo.waitForExit(10s), 0);
    EXPECT_EQ(demo.output(), "back");
}

TEST(Netdemo, WaitReadReportsTimeOutOnASilentPeer)
{
    auto [listener, port] = NetTestSupport::listenOnFreePort();
    ASSERT_TRUE(listener);
    int status = -1;
    const std::string output
        = ChildProcess::run({ NETDEMO_PATH, "wait-read", "127.0.0.1", std::to_string(port), "200" }, 10s, &status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(output.rfind("timeout after ", 0), 0u) << output;
}

TEST(Netdemo, BindPrintsItsPortAndWhatTheClientSends)
{
    ChildProcess demo({ NETDEMO_PATH, "bind", "0", "5000" });
    ASSERT_TRUE(demo.isStarted());
    unsigned port = 0;
    for (int attempt = 0; attempt < 500 && port == 0; ++attempt) { // at most 5 s
        std::sscanf(demo.output().c_str(), "listening on port %u", &port);
        if (port == 0)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(port, 0u);
    NSocket client;
    ASSERT_EQ(client.create(AF_INET, SOCK_STREAM, 0), 0);
    ASSERT_EQ(client.connect("127.0.0.1", static_cast<std::uint16_t>(port)), 0);
    ASSERT_EQ(client.send("data", 4), 4);
    client.close();
    EXPECT_EQ(demo.waitForExit(10s), 0);
    EXPECT_NE(demo.output().find("data"), std::string::npos) << demo.output();
}

TEST(Netdemo, RejectsBadArguments)
{
    for (const auto& arguments : std::vector<std::vector<std::string>> {
             { NETDEMO_PATH },
             { NETDEMO_PATH, "unknown" },
             { NETDEMO_PATH, "send", "127.0.0.1", "70000", "x" },
             { NETDEMO_PATH, "wait-read", "127.0.0.1", "80", "-5" },
         }) {
        SCOPED_TRACE(arguments.back());
        int status = -1;
        static_cast<void>(ChildProcess::run(arguments, 10s, &status)); // the status tells
        EXPECT_EQ(status, 2);
    }
}

TEST(Netdemo, DnssdRegisterWithoutDaemonFailsCleanly)
{
    // The tool inherits the tests' private bus address, where no daemon runs now.
    int status = -1;
    static_cast<void>(
        ChildProcess::run({ NETDEMO_PATH, "dnssd-register", "Nobody", "qadrot", "45000", "1" }, 20s, &status));
    EXPECT_EQ(status, 1);
}

TEST(Netdemo, DnssdRegisterIsSeenByDnssdBrowseInANamespace)
{
    NetTestSupport::PrivateAvahiDaemon daemon;
    std::string failure;
    bool refused = false;
    if (!daemon.start(failure, refused)) {
        if (refused)
            GTEST_SKIP() << failure;
        FAIL() << failure;
    }
    ChildProcess registered({ NETDEMO_PATH, "dnssd-register", "Demo Desk", "qadrot", "45999", "15", "UID=abc" });
    ASSERT_TRUE(registered.isStarted());
    const std::string browsed = ChildProcess::run({ NETDEMO_PATH, "dnssd-browse", "qadrot", "6" }, 20s);
    EXPECT_NE(browsed.find("found \"Demo Desk\""), std::string::npos) << browsed;
    EXPECT_NE(browsed.find("port 45999 \"UID=abc\""), std::string::npos) << browsed;
    EXPECT_NE(registered.output().find("registered \"Demo Desk\""), std::string::npos) << registered.output();
}

TEST(Netdemo, HttpServeAnswersHelloAndStopsByItself)
{
    auto [probe, port] = NetTestSupport::listenOnFreePort();
    ASSERT_TRUE(probe);
    probe->close();
    ChildProcess demo({ NETDEMO_PATH, "http-serve", std::to_string(port), "2", "3" });
    ASSERT_TRUE(demo.isStarted());
    const std::string listening = "listening on port ";
    for (int i = 0; i < 500 && demo.output().find(listening) == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    const std::string& output = demo.output();
    const std::size_t at = output.find(listening);
    ASSERT_NE(at, std::string::npos) << output;
    const int servedPort = std::stoi(output.substr(at + listening.size()));
    auto client = makeObject<NSocket>();
    ASSERT_EQ(client->create(AF_INET, SOCK_STREAM, 0), 0);
    ASSERT_EQ(client->connect("127.0.0.1", static_cast<std::uint16_t>(servedPort)), 0);
    const std::string request = "GET /hello HTTP/1.1\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(client->send(request.data(), static_cast<std::int32_t>(request.size())), std::int64_t(request.size()));
    std::string response;
    char buffer[512];
    while (client->waitReady(NSocket::WaitKind::Readable, 5000)) {
        const std::int64_t count = client->receive(buffer, sizeof buffer);
        if (count <= 0)
            break;
        response.append(buffer, static_cast<std::size_t>(count));
    }
    EXPECT_TRUE(response.starts_with("HTTP/1.1 200 OK\r\n")) << response;
    EXPECT_TRUE(response.ends_with("\r\nSERVER: netdemo\r\n\r\nhello\n")) << response;
    EXPECT_EQ(demo.waitForExit(15s), 0);
    EXPECT_NE(demo.output().find("stopped\n"), std::string::npos);
}
