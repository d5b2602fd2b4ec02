/*
 * Runs the program at NETDEMO_PATH as a child process and judges it from outside, by its exit
 * status, its printed text and the bytes on its sockets. Where the tool listens, a test first
 * polls its output for the port line, because a started process is not yet a listening one. Where
 * the test itself is the peer, its listener exists before the tool starts. The statuses expected
 * here are 0 for success, 1 for an operation that failed, 2 for refused arguments and 3 for a
 * time-out.
 */
#include "../support/ChildProcess.h"
#include "../support/Loopback.h"
#include "../support/PrivateAvahiDaemon.h"
#include "../support/RawClient.h"

#include "../../support/TemporaryFolder.h"

#include "net/sockets/NSocket.h"
#include "tests/files/CompressionTestSupport.h"
#include "tests/files/ResourceArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using NetTestSupport::ChildProcess;
using namespace std::chrono_literals;

// The test plays the server: it takes the tool's connection, checks the text, answers and closes.
// The output is compared only after the tool has exited, when it is complete.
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
    // The buffer has no terminating zero, so the length is given.
    EXPECT_EQ(std::string(text, 5), "hello");
    ASSERT_EQ(connection->send("back", 4), 4);
    connection->close();
    EXPECT_EQ(demo.waitForExit(10s), 0);
    EXPECT_EQ(demo.output(), "back");
}

TEST(Netdemo, WaitReadReportsTimeOutOnASilentPeer)
{
    // The listener never accepts. The kernel still completes the connection from the backlog,
    // which gives the tool a peer that is connected but silent.
    auto [listener, port] = NetTestSupport::listenOnFreePort();
    ASSERT_TRUE(listener);
    int status = -1;
    const std::string output
        = ChildProcess::run({ NETDEMO_PATH, "wait-read", "127.0.0.1", std::to_string(port), "200" }, 10s, &status);
    EXPECT_EQ(status, 3);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the reported time open.
    EXPECT_EQ(output.rfind("timeout after ", 0), 0u) << output;
}

TEST(Netdemo, BindPrintsItsPortAndWhatTheClientSends)
{
    // Port 0 lets the system choose, so the number has to be read from the tool's output.
    ChildProcess demo({ NETDEMO_PATH, "bind", "0", "5000" });
    ASSERT_TRUE(demo.isStarted());
    unsigned port = 0;
    for (int attempt = 0; attempt < 500 && port == 0; ++attempt) { // at most 5 s
        // While the line has not been printed, sscanf matches nothing and port keeps its 0, which
        // keeps the loop going.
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

TEST(Netdemo, MessengerSendArrivesAtNcAsTheWireBytes)
{
    std::uint16_t port = 0;
    {
        // nc must be told a port number in advance. The block ends the probe's hold on the port
        // before nc binds it.
        auto [probe, freePort] = NetTestSupport::listenOnFreePort();
        ASSERT_TRUE(probe);
        port = freePort;
    }
    ChildProcess nc({ "nc", "-l", "127.0.0.1", std::to_string(port) });
    ASSERT_TRUE(nc.isStarted());
    const std::string url = "duomp://127.0.0.1:" + std::to_string(port);
    int status = -1;
    // An attempt made before nc listens fails with a non-zero status and is repeated. The first
    // success ends the loop, so the message is delivered once.
    for (int attempt = 0; attempt < 250 && status != 0; ++attempt) { // until nc listens, at most ~5 s
        static_cast<void>(
            ChildProcess::run({ NETDEMO_PATH, "messenger-send", url, "kNetMessengerName", "Ping" }, 10s, &status));
        if (status != 0)
            std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(status, 0);
    EXPECT_EQ(nc.waitForExit(10s), 0);
    // Each text follows its length as four bytes, lowest first, with the closing zero counted: the
    // 17 letters of the name give 18, or 0x12, and "Ping" gives 5. The parts add up to 4 + 18 + 4
    // + 4 + 5 + 4 = 39 bytes. That size is passed explicitly because the text would otherwise end
    // at its first zero byte.
    const std::string expected("\x12\0\0\0kNetMessengerName\0"
                               "\0\0\0\0"
                               "\x05\0\0\0Ping\0"
                               "\0\0\0\0",
        39);
    EXPECT_EQ(nc.output(), expected);
}

TEST(Netdemo, MessengerListenPrintsTheMessagesForIt)
{
    // A UDP probe finds a free presence port and gives it up at the end of the block, so the test
    // does not depend on a fixed port. The message port is instead left to the tool and read from
    // its output.
    std::uint16_t presencePort = 0;
    {
        NSocket probe;
        ASSERT_EQ(probe.create(AF_INET, SOCK_DGRAM, 0), 0);
        ASSERT_EQ(probe.bind(0), 0);
        ASSERT_EQ(probe.getLocalAddress(nullptr, &presencePort), 0);
    }
    // Its hello and bye go to loopback only.
    ChildProcess demo({ NETDEMO_PATH, "messenger-listen", "3", "--message-port", "0", "--presence-port",
        std::to_string(presencePort), "--presence-to", "127.0.0.1" });
    ASSERT_TRUE(demo.isStarted());
    unsigned port = 0;
    for (int attempt = 0; attempt < 500 && port == 0; ++attempt) { // at most 5 s
        std::sscanf(demo.output().c_str(), "listening on port %u", &port);
        if (port == 0)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(port, 0u);
    int status = -1;
    const std::string sent = ChildProcess::run(
        { NETDEMO_PATH, "messenger-send", "duomp://127.0.0.1:" + std::to_string(port), "netdemo", "Hello", "a=b" }, 10s,
        &status);
    EXPECT_EQ(status, 0) << sent;
    EXPECT_EQ(demo.waitForExit(10s), 0);
    // The expected text stops after the colon because the sender's port is chosen by the system
    // and differs from run to run.
    EXPECT_NE(demo.output().find("message Hello from 127.0.0.1:"), std::string::npos) << demo.output();
}

TEST(Netdemo, RejectsBadArguments)
{
    // Each line breaks one rule: no command, an unknown command, a port above 65535, a negative
    // time, a property without "=", and an address that does not parse. Status 2 sets them apart
    // from well-formed commands that fail while running, which give 1.
    for (const auto& arguments : std::vector<std::vector<std::string>> {
             { NETDEMO_PATH },
             { NETDEMO_PATH, "unknown" },
             { NETDEMO_PATH, "send", "127.0.0.1", "70000", "x" },
             { NETDEMO_PATH, "wait-read", "127.0.0.1", "80", "-5" },
             { NETDEMO_PATH, "messenger-send", "duomp://127.0.0.1", "name", "Id", "novalue" },
             { NETDEMO_PATH, "messenger-listen", "1", "--presence-to", "not-an-address" },
         }) {
        // Names the failing case by its last argument, since all the cases share one check.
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
    // Declared before the tool's process, so that it is destroyed after it and the bus outlives
    // its client.
    NetTestSupport::PrivateAvahiDaemon daemon;
    std::string failure;
    bool refused = false;
    if (!daemon.start(failure, refused)) {
        // Only a kernel that refuses namespaces leads to a skip; a bus or daemon that fails to
        // start is a real failure.
        if (refused)
            GTEST_SKIP() << failure;
        FAIL() << failure;
    }
    ChildProcess registered({ NETDEMO_PATH, "dnssd-register", "Demo Desk", "qadrot", "45999", "15", "UID=abc" });
    ASSERT_TRUE(registered.isStarted());
    // Both tools run outside the daemon's namespace and meet through the private bus. The
    // registering process is still held by the test while this browse runs to its end.
    const std::string browsed = ChildProcess::run({ NETDEMO_PATH, "dnssd-browse", "qadrot", "6" }, 20s);
    EXPECT_NE(browsed.find("found \"Demo Desk\""), std::string::npos) << browsed;
    EXPECT_NE(browsed.find("port 45999 \"UID=abc\""), std::string::npos) << browsed;
    EXPECT_NE(registered.output().find("registered \"Demo Desk\""), std::string::npos) << registered.output();
}

TEST(Netdemo, HttpServeAnswersHelloAndStopsByItself)
{
    auto [probe, port] = NetTestSupport::listenOnFreePort();
    ASSERT_TRUE(probe);
    // The probe only finds a free number; it must let go of the port before the tool can listen
    // there.
    probe->close();
    ChildProcess demo({ NETDEMO_PATH, "http-serve", std::to_string(port), "2", "3" });
    ASSERT_TRUE(demo.isStarted());
    const std::string listening = "listening on port ";
    for (int i = 0; i < 500 && demo.output().find(listening) == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    const std::string& output = demo.output();
    const std::size_t at = output.find(listening);
    ASSERT_NE(at, std::string::npos) << output;
    // stoi stops at the first character that is not a digit, so whatever follows the port in the
    // output does no harm.
    const int servedPort = std::stoi(output.substr(at + listening.size()));
    auto client = makeObject<NSocket>();
    ASSERT_EQ(client->create(AF_INET, SOCK_STREAM, 0), 0);
    ASSERT_EQ(client->connect("127.0.0.1", static_cast<std::uint16_t>(servedPort)), 0);
    // Asking for the connection to be closed lets the read loop below end at the end of the
    // stream, without working out the body's length.
    const std::string request = "GET /hello HTTP/1.1\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(client->send(request.data(), static_cast<std::int32_t>(request.size())), std::int64_t(request.size()));
    std::string response;
    char buffer[512];
    // A response may come in several pieces, so they are gathered until the peer closes or stays
    // silent for 5 s.
    while (client->waitReady(NSocket::WaitKind::Readable, 5000)) {
        const std::int64_t count = client->receive(buffer, sizeof buffer);
        if (count <= 0)
            break;
        response.append(buffer, static_cast<std::size_t>(count));
    }
    EXPECT_TRUE(response.starts_with("HTTP/1.1 200 OK\r\n")) << response;
    // The match pins SERVER as the last header and "hello\n" as the whole body, while the headers
    // in between stay free.
    EXPECT_TRUE(response.ends_with("\r\nSERVER: netdemo\r\n\r\nhello\n")) << response;
    EXPECT_EQ(demo.waitForExit(15s), 0);
    EXPECT_NE(demo.output().find("stopped\n"), std::string::npos);
}

// netdemo serving a folder and a resource archive: its printed port, files from both, listings and
// the redirect to the folder.
TEST(Netdemo, HttpFilesServesAFolderAndAnArchive)
{
    // Outlives the tool's process, which is declared later and serves files from it.
    TestSupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    std::filesystem::create_directories(folder.path() / "site" / "sub");
    TestSupport::writeFile(folder.path() / "site" / "a.txt", "from the folder");
    ASSERT_TRUE(TestSupport::writeArchive(folder.path() / "app.zpk", true,
        { { u"/index.html", "<p>from the archive</p>" }, { u"/css/site.css", "body {}" } }));
    auto [probe, port] = NetTestSupport::listenOnFreePort();
    ASSERT_TRUE(probe);
    probe->close();

    ChildProcess demo({ NETDEMO_PATH, "http-files", (folder.path() / "site").string(),
        (folder.path() / "app.zpk").string(), "--port", std::to_string(port), "20" });
    ASSERT_TRUE(demo.isStarted());
    const std::string listening = "listening on port ";
    for (int i = 0; i < 500 && demo.output().find(listening) == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    const std::size_t at = demo.output().find(listening);
    ASSERT_NE(at, std::string::npos) << demo.output();
    // Here the port was asked for by number, so the tool must report that same one.
    EXPECT_EQ(std::stoi(demo.output().substr(at + listening.size())), port);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    const auto curl = [](const std::vector<std::string>& arguments) {
        // Makes the result independent of the user's setup: -q, which has to come first, skips the
        // personal configuration file, and --noproxy with "*" ignores proxy settings. The limit of
        // 5 s lets curl give up by itself before the 10 s bound on its process.
        std::vector<std::string> command { "curl", "-q", "-sS", "--noproxy", "*", "--max-time", "5" };
        command.insert(command.end(), arguments.begin(), arguments.end());
        return ChildProcess::run(command, 10s);
    };

    EXPECT_EQ(curl({ base + "/files/a.txt" }), "from the folder");
    EXPECT_EQ(curl({ base + "/archive/index.html" }), "<p>from the archive</p>");
    // -I asks for the head alone, so length and type are checked without a body; "body {}" is 7
    // bytes long.
    const std::string archiveHead = curl({ "-I", base + "/archive/css/site.css" });
    EXPECT_NE(archiveHead.find("CONTENT-LENGTH: 7\r\n"), std::string::npos) << archiveHead;
    EXPECT_NE(archiveHead.find("CONTENT-TYPE: text/css\r\n"), std::string::npos) << archiveHead;
    EXPECT_NE(curl({ base + "/archive/" }).find("<a href=\"css/\">css/</a>"), std::string::npos);
    EXPECT_NE(curl({ base + "/files/" }).find("<a href=\"sub/\">sub/</a>"), std::string::npos);
    // -L follows the redirect from the root, so both commands must end at the same listing.
    EXPECT_EQ(curl({ "-L", base + "/" }), curl({ base + "/files/" }));
    EXPECT_EQ(curl({ "-o", "/dev/null", "-w", "%{http_code}", base + "/files/../app.zpk" }), "400");

    // Ends the tool here instead of waiting for it to finish by itself.
    demo.stop();
}

TEST(Netdemo, HttpFilesRefusesWhatItCannotServe)
{
    TestSupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    TestSupport::writeFile(folder.path() / "not-an-archive", "plain");
    // Starts at 0, which neither check accepts. After the first run it holds 1, which cannot pass
    // for the 2 expected next.
    int status = 0;
    static_cast<void>(ChildProcess::run(
        { NETDEMO_PATH, "http-files", folder.path().string(), (folder.path() / "not-an-archive").string(), "1" }, 10s,
        &status));
    EXPECT_EQ(status, 1);
    // With the archive argument left out the command itself is incomplete, hence 2, whereas the
    // unreadable archive above was a well-formed request that failed.
    static_cast<void>(ChildProcess::run({ NETDEMO_PATH, "http-files", folder.path().string() }, 10s, &status));
    EXPECT_EQ(status, 2);
}

// Many connections at once fetching one compressed archive member, as a load tool does: every
// answer is whole and exact (members opened on several workers once shared one file handle and
// moved it under each other: bodies were cut short and some answers were 500).
TEST(NetdemoConcurrency, HttpFilesServesAnArchiveMemberWholeToManyConnectionsAtOnce)
{
    TestSupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    std::filesystem::create_directories(folder.path() / "site");
    // Words from a small random vocabulary: it packs to about a third, so reading a member takes
    // many reads of the container, as a real page or script does.
    std::string content;
    {
        // The seed and the starting state are fixed, so every run builds the same content and a
        // failure can be repeated.
        const std::string letters = TestSupport::randomBytes(4096, 7);
        std::uint32_t state = 1;
        while (content.size() < 64 * 1024) {
            // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on.
            state = state * 1103515245u + 12345u;
            // Gives words of 2 to 9 letters. The first state is 1103527590; shifted right by 16 it
            // is 16838, whose remainder by 8 is 6, so the first word has 8 letters.
            const std::size_t length = 2 + (state >> 16) % 8;
            // A word is a run of the letter table from a start the state picks, wrapping at 4096,
            // so equal starts repeat the same letters. The remainder by 10 limits them to a to j;
            // the unsigned cast keeps it from going negative for bytes above 127.
            for (std::size_t i = 0; i < length; ++i)
                content.push_back(
                    static_cast<char>('a' + static_cast<unsigned char>(letters[((state >> 8) + i) % 4096]) % 10));
            content.push_back(' ');
        }
        // The last word can run past the limit, so the excess is cut to leave exactly 65536 bytes.
        content.resize(64 * 1024);
    }
    TestSupport::writeFile(folder.path() / "site" / "big.bin", content);
    ASSERT_TRUE(TestSupport::writeArchive(folder.path() / "app.zpk", true, { { u"/big.bin", content } }));
    auto [probe, port] = NetTestSupport::listenOnFreePort();
    ASSERT_TRUE(probe);
    probe->close();
    ChildProcess demo({ NETDEMO_PATH, "http-files", (folder.path() / "site").string(),
        (folder.path() / "app.zpk").string(), "--port", std::to_string(port), "120" });
    ASSERT_TRUE(demo.isStarted());
    for (int i = 0; i < 500 && demo.output().find("listening on port ") == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_NE(demo.output().find("listening on port "), std::string::npos) << demo.output();

    constexpr int kConnections = 64;
    constexpr int kRequests = 25;
    // The same bytes are served from the folder and from the archive, so a failure in only one of
    // them points to that source.
    for (const char* path : { "/files/big.bin", "/archive/big.bin" }) {
        SCOPED_TRACE(path);
        // The client threads only count; the expectations are checked on the test's own thread
        // after the joins.
        std::atomic<int> whole { 0 };
        std::atomic<int> failed { 0 };
        std::vector<std::thread> clients;
        for (int c = 0; c < kConnections; ++c)
            clients.emplace_back([&] {
                // One connection carries all 25 requests of a thread. A connection that failed
                // shows up as a failed first send.
                NetTestSupport::RawClient client(port);
                const std::string request = std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                for (int r = 0; r < kRequests; ++r) {
                    if (!client.send(request)) {
                        ++failed;
                        return;
                    }
                    const std::string head = client.receiveHead(10s);
                    // Takes exactly the body's length, so that the next head starts at the right
                    // byte. A short body runs into the time limit and then differs from the
                    // content.
                    const std::string body = client.receive(content.size(), 10s);
                    if (!head.starts_with("HTTP/1.1 200 OK\r\n") || body != content) {
                        ++failed;
                        return;
                    }
                    ++whole;
                }
            });
        // The threads hold references to the counters and to the path, so they must end before
        // this round of the loop does.
        for (auto& client : clients)
            client.join();
        EXPECT_EQ(failed.load(), 0);
        // Expects 64 × 25 = 1600 whole answers. A client stops at its first failure, so the failed
        // count is at most one for each connection.
        EXPECT_EQ(whole.load(), kConnections * kRequests);
    }
    demo.stop();
}
