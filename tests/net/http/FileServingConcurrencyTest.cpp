/*
 * Runs a real server with file and redirect handlers on a loopback port and talks to it over TCP,
 * through curl as a child process or through a raw socket client. The fixture writes a small site
 * to a temporary folder, starts the server and waits for the owner's message, because the outcome
 * of a start arrives there and not in the return value. Whole heads can be compared since the file
 * times are fixed and the date is matched by a pattern. The load and time-out tests add further
 * files while the server is already running.
 */
#include "net/http/MultiThreadedServer.h"

#include "../../support/TemporaryFolder.h"
#include "../support/ChildProcess.h"
#include "../support/IsolatedServers.h"
#include "../support/Loopback.h"
#include "../support/RawClient.h"

#include "files/archives/FArchiveManager.h"
#include "files/archives/FResourceArchive.h"
#include "files/paths/FNPath.h"
#include "net/discovery/InProcessDnsSd.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "net/http/RedirectRequestHandler.h"
#include "net/http/SimpleFileRequestHandler.h"
#include "net/streams/NStream.h"
#include "objects/IMessage2.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"
#include "tests/files/CompressionTestSupport.h"
#include "tests/files/ResourceArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

using HTTP::MultiThreadedServer;
using NetTestSupport::ChildProcess;
using NetTestSupport::pumpMessagesUntil;
using NetTestSupport::RawClient;
using namespace std::chrono_literals;

namespace {

constexpr const char* kServerName = "FileTest";
// The value differs from run to run, so its form is matched instead.
const std::string kDate = "DATE: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8} GMT\r\n";
// The explicit length covers the 8 signature bytes; with 100 filler bytes the file has the 108
// that the tests expect in CONTENT-LENGTH and as curl's download size.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'p');

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    // The temporary stream ends with this statement, which closes the file. Bytes flushed after
    // utimes would replace the time set there.
    std::ofstream(path, std::ios::binary) << bytes;
    // Access and modification time both become Mon, 03 Feb 2020 04:05:06 GMT: 1580688000 is
    // midnight of that day, and the other 14706 seconds are 4 h, 5 min and 6 s. The LAST-MODIFIED
    // lines in the tests depend on this value.
    const timeval times[2] = { { 1580702706, 0 }, { 1580702706, 0 } };
    ::utimes(path.c_str(), times);
}

class ServerOwner : public CmObject {
    DECLARE_CMOBJECT_CLASS(ServerOwner, CmObject, "FileServingOwner")

    bool handleMessage(IMessage2& message) override
    {
        // Whatever message comes counts as an answer, and up tells a successful start from the
        // rest. SetUp therefore stops waiting after a failed start too, and reports it by its own
        // assertion.
        up = message.isMessageID(MultiThreadedServer::kMsgServerUp);
        answered = true;
        return true;
    }
    bool answered = false;
    bool up = false;
};
const MetaClass ServerOwner::kMetaClass("FileServingOwner", nullptr, nullptr, &CmObject::kMetaClass);

class FileServingConcurrency : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        const auto site = m_folder.path() / "site";
        std::filesystem::create_directories(site);
        writeFile(site / "logo.png", kPng);
        writeFile(site / "app.js", "var a = 1;");
        // 13 bytes: 2 for the gzip mark and 11 for the text. It is no complete gzip stream, which
        // is enough because the tests compare the bytes without unpacking them.
        writeFile(site / "app.js.gz", "\x1f\x8b compressed");
        m_owner = makeObject<ServerOwner>();

        const std::u16string root = site.u16string();
        // The site folder answers below /app, so site/logo.png is requested as /app/logo.png.
        auto files = makeObject<HTTP::SimpleFileRequestHandler>(
            makeObject<FNPath>(root.c_str(), FPath::kFolder).get(), "/app", 0, nullptr);
        auto redirects = makeObject<HTTP::RedirectRequestHandler>();
        redirects->addRedirect("/", "/app/logo.png");
        // Lets the system choose a free port and gives it back at once, so that the server can
        // bind it. Should another process take it in between, the start fails, because the range
        // below holds no second port.
        auto [probe, port] = NetTestSupport::listenOnFreePort();
        ASSERT_TRUE(probe);
        probe->close();
        // The end of the port range is exclusive: port to port + 1 is a single port. The four
        // workers matter to the test with the non-readers, which needs more clients than that.
        m_server
            = makeObject<MultiThreadedServer>(kServerName, "qadrot", port, std::uint16_t(port + 1), 4, m_owner.get());
        m_server->addRequestHandler(redirects.get());
        m_server->addRequestHandler(files.get());
        // Zero tells that the start was accepted. Whether the port could be bound is known when
        // the owner's message has been pumped on this thread.
        ASSERT_EQ(m_server->start(16), 0);
        ASSERT_TRUE(pumpMessagesUntil([&] { return m_owner->answered; }));
        ASSERT_TRUE(m_owner->up);
        m_port = port;
    }
    void TearDown() override
    {
        // Still null if an assertion in SetUp failed early; GoogleTest runs TearDown in that case
        // as well.
        if (m_server)
            static_cast<void>(m_server->stop());
        m_server = nullptr;
        // Comes after the server was let go, so that a message sent while it stopped is covered
        // too.
        if (FMessenger* messenger = globalMessenger())
            messenger->cancel(m_owner.get());
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    // curl without any configuration or proxy of the machine.
    static std::string curl(std::vector<std::string> arguments)
    {
        // curl honours -q as its first argument alone, so these go in front of the caller's. Its
        // own limit of 5 s ends a hanging transfer before the 10 s given to the child process.
        arguments.insert(arguments.begin(), { "curl", "-q", "-sS", "--noproxy", "*", "--max-time", "5" });
        return ChildProcess::run(std::move(arguments), 10s);
    }

    // Members are destroyed in reverse order, so the server goes before its owner, the isolation
    // and the folder it serves from.
    TestSupport::TemporaryFolder m_folder;
    NetTestSupport::IsolatedServers m_isolated;
    IPtr<ServerOwner> m_owner;
    IPtr<MultiThreadedServer> m_server;
    std::uint16_t m_port = 0;
};

TEST_F(FileServingConcurrency, CurlSeesTheExactHeadOfAFile)
{
    // With "-D -" the head goes to standard output ahead of the body, so the answer holds both in
    // one string.
    const std::string answer = curl({ "-D", "-", url("/app/logo.png") });
    const std::regex head("HTTP/1\\.1 200 OK\r\n"
                          "CACHE-CONTROL: public, max-age=30758400\r\n"
                          "CONTENT-DISPOSITION: filename=logo\\.png\r\n"
                          "CONTENT-LENGTH: 108\r\n"
                          "CONTENT-TYPE: image/png\r\n"
        + kDate
        + "LAST-MODIFIED: Mon, 03 Feb 2020 04:05:06 GMT\r\n"
          "SERVER: FileTest\r\n\r\n");
    std::smatch match;
    // A search, not a full match, because the body follows the head. The position must then be 0,
    // and what lies behind the match must be the file byte for byte.
    ASSERT_TRUE(std::regex_search(answer, match, head)) << answer.substr(0, 400);
    EXPECT_EQ(match.position(0), 0);
    EXPECT_EQ(answer.substr(std::size_t(match.length(0))), kPng);
}

TEST_F(FileServingConcurrency, CurlGetsTheGzipVariantWhenItAcceptsIt)
{
    // Setting the field by hand does not make curl decode the reply, as --compressed would, so the
    // stored bytes arrive as they are.
    const std::string answer = curl({ "-D", "-", "-H", "Accept-Encoding: gzip", url("/app/app.js") });
    // Name and type stay those of app.js while length and body come from app.js.gz: 13 bytes
    // instead of the 10 of the plain script. LAST-MODIFIED cannot tell the two apart, since both
    // files got the same time.
    const std::regex head("HTTP/1\\.1 200 OK\r\n"
                          "CACHE-CONTROL: public, max-age=30758400\r\n"
                          "CONTENT-DISPOSITION: filename=app\\.js\r\n"
                          "CONTENT-ENCODING: gzip\r\n"
                          "CONTENT-LENGTH: 13\r\n"
                          "CONTENT-TYPE: text/javascript\r\n"
        + kDate
        + "LAST-MODIFIED: Mon, 03 Feb 2020 04:05:06 GMT\r\n"
          "SERVER: FileTest\r\n\r\n\x1f\x8b compressed");
    EXPECT_TRUE(std::regex_match(answer, head)) << answer;
}

TEST_F(FileServingConcurrency, HeadKeepsTheConnectionForTheNextRequest)
{
    // One curl process makes both requests, so that it can reuse the connection. --next resets the
    // options, which is why -sS and --noproxy are repeated and why the second request is a GET
    // again.
    const std::string answer = curl({ "-I", "-o", "/dev/null", "-w", "%{num_connects} %{http_code} ",
        url("/app/logo.png"), "--next", "-sS", "--noproxy", "*", "-o", "/dev/null", "-w",
        "%{num_connects} %{http_code} %{size_download}", url("/app/logo.png") });
    // The first part is "1 200 ": one new connection, status 200. The second is "0 200 108": no
    // new connection and the whole file, which would fail if the HEAD reply had left body bytes on
    // the connection.
    EXPECT_EQ(answer, "1 200 0 200 108");
}

TEST_F(FileServingConcurrency, RedirectsAndMissingFilesCloseTheConnection)
{
    const std::regex redirect("HTTP/1\\.1 303 See Other\r\n"
                              "CONNECTION: close\r\n"
                              "CONTENT-LENGTH: 0\r\n"
        + kDate + "LOCATION: http://127\\.0\\.0\\.1:" + std::to_string(m_port)
        + "/app/logo\\.png\r\n"
          "SERVER: FileTest\r\n\r\n");
    // Without -L curl does not follow the redirect, so the answer is the 303 alone.
    const std::string answer = curl({ "-D", "-", url("/") });
    EXPECT_TRUE(std::regex_match(answer, redirect)) << answer;

    const std::string missing = curl({ "-D", "-", "-o", "/dev/null", url("/app/none.png") });
    // Position 0 makes this a comparison of the beginning; the fields after CONNECTION are left
    // open.
    EXPECT_EQ(missing.find("HTTP/1.1 404 Request Not Found\r\nCONNECTION: close\r\n"), 0u) << missing;
}

TEST_F(FileServingConcurrency, AHostWithALineFeedIsNeverReflected)
{
    RawClient client(m_port);
    ASSERT_TRUE(client.isConnected());
    // The line feed stands alone inside the Host value, without a carriage return. Taken as a line
    // end it would make X-Injected a field of its own, and copied into LOCATION it would split the
    // reply's head.
    ASSERT_TRUE(client.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\nX-Injected: 1\r\n\r\n"));
    std::string answer;
    // Collects everything up to the close, so the searches below see the complete reply.
    EXPECT_TRUE(client.closedWithin(5s, &answer));
    EXPECT_EQ(answer.find("HTTP/1.1 400 "), 0u) << answer;
    EXPECT_EQ(answer.find("LOCATION"), std::string::npos);
    EXPECT_EQ(answer.find("X-Injected"), std::string::npos);
}

} // namespace

// Many connections at once, each asking for a small file from a compressed archive and one from
// disk in turns over keep-alive: every answer is a 200 with the whole file, byte for byte (members
// read through the archive's one shared handle came back empty or as 500 under such load).
TEST_F(FileServingConcurrency, ArchiveAndDiskFilesUnderLoadArriveWholeAndExact)
{
    const std::string page = TestSupport::compressibleBytes(8 * 1024);
    // The same bytes are stored on disk and in the archive, so one comparison serves both sources.
    writeFile(m_folder.path() / "site" / "page.html", page);
    ASSERT_TRUE(TestSupport::writeArchive(m_folder.path() / "app.zpk", true, { { u"/page.html", page } }));
    FNPath file = TestSupport::nativePath(m_folder.path() / "app.zpk");
    IPtr<FResourceArchive> archive = FResourceArchive::openPath(&file);
    ASSERT_TRUE(archive);
    // Mounted as LoadTest but addressed below as loadtest, so the test also needs the name to be
    // found regardless of case.
    ASSERT_TRUE(FArchiveManager::instance()->mount(archive.get(), String(u"zpk"), String(u"LoadTest")));
    auto archiveFiles = makeObject<HTTP::SimpleFileRequestHandler>(
        makeObject<FNPath>(u"zpk://loadtest/", FPath::kFolder).get(), "/zpk", 0, nullptr);
    m_server->addRequestHandler(archiveFiles.get());

    constexpr int kConnections = 32;
    // Each connection's, half of them from the archive (fewer under the thread checker, which slows
    // every request many times over).
#if defined(__SANITIZE_THREAD__)
    constexpr int kRequests = 50;
#else
    constexpr int kRequests = 200;
#endif
    // Shared by the client threads, hence atomic. Each thread writes just its own element of
    // faults, and the vector keeps its size, so that needs no lock; the expectations run after the
    // join.
    std::atomic<int> answered = 0;
    std::vector<std::string> faults(kConnections);
    std::vector<std::thread> clients;
    for (int c = 0; c < kConnections; ++c) {
        clients.emplace_back([&, c] {
            RawClient client(m_port);
            // The first fault ends this connection's loop, so its text is not overwritten by a
            // later one.
            for (int r = 0; r < kRequests && faults[c].empty(); ++r) {
                // Even rounds read from the archive, odd ones from disk: 200 requests are 100 of
                // each on the same connection.
                const std::string path = r % 2 ? "/app/page.html" : "/zpk/page.html";
                if (!client.send("GET " + path + " HTTP/1.1\r\n\r\n")) {
                    faults[c] = path + ": the connection ended";
                    break;
                }
                const std::string head = client.receiveHead(10s);
                std::smatch length;
                static const std::regex kLength("CONTENT-LENGTH: ([0-9]+)\r\n");
                if (!head.starts_with("HTTP/1.1 200 ") || !std::regex_search(head, length, kLength)) {
                    faults[c] = path + " answered " + head.substr(0, head.find("\r\n"));
                    break;
                }
                // Takes exactly the announced bytes. One too many or too few would shift the next
                // head and show up as a fault in the following round.
                const std::string body = client.receive(std::stoul(length[1].str()), 10s);
                if (body != page) {
                    faults[c] = path + ": a body of " + std::to_string(body.size()) + " bytes, not the file";
                    break;
                }
                ++answered;
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    // Taken off the server before the file system it reads from is unmounted.
    m_server->removeRequestHandler(archiveFiles.get());
    static_cast<void>(FArchiveManager::instance()->unmountFileSystem(archive.get())); // mounted above
    for (int c = 0; c < kConnections; ++c)
        EXPECT_EQ(faults[c], "") << "connection " << c;
    // 32 connections with 200 requests each make 6400 complete answers.
    EXPECT_EQ(answered.load(), kConnections * kRequests);
}

// Clients that ask for a large file from disk and never read it hold a worker no longer than the
// write time-out: with more of them than the server has workers, a fresh request is still answered,
// and each of them is dropped before its file went out (the file is sent by the kernel, which a
// blocking connection would let wait for ever).
TEST_F(FileServingConcurrency, NonReadersOfALargeDiskFileAreDroppedAtTheWriteTimeOut)
{
#if defined(__SANITIZE_THREAD__)
    constexpr auto kWriteTimeout = 2000ms;
#else
    constexpr auto kWriteTimeout = 500ms;
#endif
    // 48 MiB is meant to be far more than the socket buffers of both ends take, so that sending to
    // a client that does not read has to stall. The block below closes the file before the first
    // request.
    constexpr std::size_t kFileBytes = 48 * 1024 * 1024;
    {
        std::ofstream big(m_folder.path() / "site" / "big.bin", std::ios::binary);
        const std::string block(1024 * 1024, 'z');
        for (std::size_t written = 0; written < kFileBytes; written += block.size())
            big << block;
    }
    m_server->setWriteTimeoutMs(static_cast<std::int32_t>(kWriteTimeout.count()));
    std::vector<std::unique_ptr<RawClient>> nonReaders;
    // Four of the six occupy the workers and two are left waiting, so the fresh request depends on
    // stalled writes being given up.
    for (int i = 0; i < 6; ++i) { // the fixture's server has four workers
        nonReaders.push_back(std::make_unique<RawClient>(m_port));
        ASSERT_TRUE(nonReaders.back()->send("GET /app/big.bin HTTP/1.1\r\n\r\n"));
    }
    std::this_thread::sleep_for(200ms); // the workers take them first
    const auto start = std::chrono::steady_clock::now();
    RawClient fresh(m_port);
    ASSERT_TRUE(fresh.send("GET /app/logo.png HTTP/1.1\r\n\r\n"));
    // With 500 ms the limit is 4 s. The fresh request may have to wait until the first four writes
    // have timed out and workers are free again.
    const std::string head = fresh.receiveHead(kWriteTimeout * 4 + 2s);
    EXPECT_TRUE(head.starts_with("HTTP/1.1 200 ")) << head;
    EXPECT_EQ(fresh.receive(kPng.size(), 2s), kPng);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kWriteTimeout * 4 + 2s);
    // The last non-readers were taken by workers before the fresh request, so their stall may have
    // begun only just now: reading them any earlier would let their files go out. Three time-outs
    // leave each one's stall time to end.
    std::this_thread::sleep_for(kWriteTimeout * 3);
    for (auto& client : nonReaders) {
        std::string received;
        // What the system buffered is read first: the bound tells a dropped connection from a
        // reply still going out.
        EXPECT_TRUE(client->closedWithin(20s, &received));
        // A complete reply would be the file plus its head, hence more than kFileBytes; anything
        // below proves that it was cut off.
        EXPECT_LT(received.size(), kFileBytes) << "the whole file went out: the write never stalled";
    }
}
