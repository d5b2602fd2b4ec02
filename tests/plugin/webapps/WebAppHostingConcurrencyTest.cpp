/*
 * Runs the web-app host on a real server and asks it for pages with curl, a Node client and
 * headless Chromium, each as a child process. start() makes the catalog, the host, the node
 * manager and the web apps in that order, and get() turns curl's output into an Answer. The test's
 * thread plays the main thread, so it has to keep running the main-thread pass and run loop while
 * it waits for the server or for a client that talks to it. Tests whose outside programs are
 * missing are skipped. The fixture undoes the process-wide settings afterwards.
 */
#include "plugin/webapps/WebSocketDUVEVI.h"

#include "core/base/OneTimeProcedure.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "net/http/MultiThreadedServer.h"
#include "platform/MainRunLoop.h"
#include "plugin/PluginClass.h"
#include "plugin/webapps/WebAppCatalog.h"
#include "remote/bindings/WebSocketBinding.h"
#include "remote/calls/RemoteCallManager.h"
#include "remote/node/LocalNode.h"
#include "remote/node/NodeManager.h"
#include "services/MainThreadPass.h"
#include "services/ServicesLibrary.h"
#include "tests/net/support/ChildProcess.h"
#include "tests/net/support/IsolatedServers.h"
#include "tests/plugin/webapps/WebAppFixtures.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using NetTestSupport::ChildProcess;
using Remote::NodeManager;
using RemoteVUX::WebAppCatalog;
using RemoteVUX::WebSocketDUVEVI;
using WebAppTest::manifest;
using WebAppTest::writeApp;
using namespace std::chrono_literals;

namespace {

// The folder with the Node helper scripts and their modules, given by the build as a macro.
const std::string kPeers = PEERS_PATH;
// The eight-byte PNG signature and some filler. It holds a byte above 127, a CR LF pair and a
// single LF, so a text conversion on the way to curl would change it.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "pixels";

// Alternates main-thread work with short turns of the run loop until the condition holds or the
// time is up. The condition is asked once more at the end, so one that became true in the last
// round still counts. The bound is looked at between rounds, so a long round can overrun it.
bool runMainThreadUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        Services::runMainThreadPass();
        Platform::MainRunLoop::instance().runFor(std::chrono::milliseconds(10));
    }
    return condition();
}

// One answer as curl got it.
struct Answer {
    std::string statusLine;
    // Starts with the status line and ends with the line break of the last field, without the
    // blank line.
    std::string head;
    std::string body;

    // The field's value (names compared without case); "<absent>" when missing.
    [[nodiscard]] std::string field(const std::string& name) const
    {
        // The search runs on a lower-case copy, but the value is cut from the original. Lowering
        // changes no lengths, so a position in one is valid in the other.
        std::string lowerHead = head;
        std::transform(lowerHead.begin(), lowerHead.end(), lowerHead.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The leading line break and the colon tie the match to a whole field name: "Type" does
        // not match inside "Content-Type", and the status line, which has no break before it,
        // cannot match.
        std::string key = "\r\n" + name + ":";
        std::transform(
            key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::size_t at = lowerHead.find(key);
        if (at == std::string::npos)
            return "<absent>";
        std::size_t begin = at + key.size();
        while (begin < head.size() && head[begin] == ' ')
            ++begin;
        // The value runs to the end of its line: for "Content-Type: text/css" the space is skipped
        // and "text/css" is left.
        return head.substr(begin, head.find("\r\n", begin) - begin);
    }
};

// The web-app host on the real WebSocket binding, as the device starts it, over a folder of the
// test's own web apps; curl is the browser.
class WebAppHostingConcurrency : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        Services::registerLibrary();
        ASSERT_TRUE(runInitProcedures(RemoteVUX::kInitPriorityLimit));
        // Drops a manager left by an earlier test, so that the one made in start() takes up the
        // settings below and the binding the host chooses.
        NodeManager::terminate();
        // A path that should not exist, so that no timeout file of the machine takes part in the
        // test.
        NodeManager::setTimeOutFilePath("/nonexistent/rot_timeout.txt");
        // The checks for the main thread must accept the thread that runs the test, since it does
        // that thread's work in runMainThreadUntil.
        Remote::DefaultMainThreadDetector::setMainThread();
        m_isolated = std::make_unique<NetTestSupport::IsolatedServers>();
        m_isolated->dnsSd().setHostName("127.0.0.1");
        // The bundled app's test expects this name in the browser's output.
        Remote::LocalNode::instance()->setName("Test App @ testhost");
    }
    void TearDown() override
    {
        // The order matters: the host is let go first, then the manager is ended, and one more
        // pass gives work waiting for the main thread its turn. The isolated servers are taken
        // down after the manager that used them, and the catalog is let go before the term
        // procedures run.
        m_host = nullptr;
        NodeManager::terminate();
        Services::runMainThreadPass();
        NodeManager::setBindingClassName(nullptr);
        Remote::HttpBinding::workerThreadCount = 2;
        m_isolated.reset();
        NodeManager::setTimeOutFilePath(nullptr);
        Remote::DefaultMainThreadDetector::clearMainThread();
        m_catalog = nullptr;
        static_cast<void>(runTermProcedures());
    }

    // The host over the folder, the node manager started with the binding it chose, the web apps
    // on its server.
    void start(const std::filesystem::path& folder)
    {
        m_catalog = makeObject<WebAppCatalog>(folder);
        // Making the host names the WebSocket binding, so it has to come before instance(), which
        // makes the manager with the named class. The other way round, the cast below would not
        // find a WebSocketBinding.
        m_host = makeObject<WebSocketDUVEVI>(m_catalog.get());
        NodeManager* manager = NodeManager::instance();
        ASSERT_NE(manager, nullptr);
        m_binding = IPtr<Remote::WebSocketBinding>(castObject<Remote::WebSocketBinding>(manager->getBinding().get()));
        ASSERT_TRUE(m_binding) << "the host chose the WebSocket binding";
        // The server comes up while the main thread runs, and port() stays 0 until it has.
        // startWebApps needs that server, so it waits for this.
        ASSERT_TRUE(runMainThreadUntil([&] { return port() != 0; })) << "the server is up";
        ASSERT_TRUE(m_host->startWebApps());
        // Built last because the port is not known before the server is up.
        m_base = "http://127.0.0.1:" + std::to_string(port());
    }

    [[nodiscard]] std::uint16_t port() const
    {
        // 0 stands for "not yet": no binding before start(), or a binding whose server is not
        // there.
        IPtr<HTTP::MultiThreadedServer> server = m_binding ? m_binding->getServer() : nullptr;
        return server ? server->getDescription().getPort() : 0;
    }

    // curl's answer to a GET of the target, exactly as written (no path clean-up on curl's side).
    [[nodiscard]] Answer get(
        const std::string& target, const std::vector<std::string>& options = {}, int expectedExit = 0) const
    {
        // --include puts the head in front of the body in one output, which is split below. curl's
        // own limit of 10 seconds is shorter than the 20 given to the child process, so curl
        // normally ends by itself and reports its own exit status.
        std::vector<std::string> command { "curl", "--silent", "--include", "--max-time", "10", "--path-as-is" };
        // The extra options follow the defaults because curl takes the last value given: the
        // upgrade test shortens --max-time to 2 this way.
        command.insert(command.end(), options.begin(), options.end());
        command.push_back(m_base + target);
        int status = -1;
        const std::string output = ChildProcess::run(command, 20s, &status);
        EXPECT_EQ(status, expectedExit) << "curl " << target;
        Answer answer;
        // Splits at the first blank line. Keeping two of its four characters leaves the last field
        // with its line end, as field() expects. Output without a blank line is taken as all head,
        // with an empty body.
        const std::size_t end = output.find("\r\n\r\n");
        answer.head = output.substr(0, end == std::string::npos ? output.size() : end + 2);
        answer.body = end == std::string::npos ? std::string() : output.substr(end + 4);
        answer.statusLine = answer.head.substr(0, answer.head.find("\r\n"));
        return answer;
    }

    TestSupport::TemporaryFolder m_folder;
    std::unique_ptr<NetTestSupport::IsolatedServers> m_isolated;
    IPtr<WebAppCatalog> m_catalog;
    IPtr<WebSocketDUVEVI> m_host;
    IPtr<Remote::WebSocketBinding> m_binding;
    std::string m_base;
};

// Just the exit status counts. It starts at -1, so a program that could not be run is taken as not
// installed.
bool curlInstalled()
{
    int status = -1;
    static_cast<void>(ChildProcess::run({ "curl", "--version" }, 10s, &status));
    return status == 0;
}

} // namespace

TEST_F(WebAppHostingConcurrency, BrowserFindsTheAppsAndTheirFilesWithTheirTypes)
{
    if (!curlInstalled())
        GTEST_SKIP() << "curl is not installed (scripts/setup.sh installs it)";
    const std::string page = "<!DOCTYPE html><title>remote</title>";
    ASSERT_TRUE(writeApp(m_folder.path(), "remote.zpk",
        { { "manifest.json",
              manifest(
                  "remote", "index.html", R"(, "icons": [{"src": "icon.png", "sizes": "48x48", "density": "1"}])") },
            { "index.html", page }, { "js/app.js", "hello();" }, { "style.css", "body {}" }, { "icon.png", kPng },
            { "feed.xml", "<feed/>" }, { "notes.txt", "plain" } }));
    ASSERT_TRUE(writeApp(m_folder.path(), "dotdot.zpk", { { "manifest.json", manifest("..", "index.html") } }));
    ASSERT_TRUE(writeApp(m_folder.path(), "text.zpk", { { "manifest.json", "not json at all" } }));
    ASSERT_TRUE(writeApp(m_folder.path(), "huge.zpk",
        { { "manifest.json", manifest("huge", "index.html", ", \"pad\": \"" + std::string(1 << 20, 'p') + "\"") } }));
    start(m_folder.path());

    // The bad ones are left out with a message each, the good one serves.
    const std::vector<std::string> messages = m_catalog->messages();
    // The messages come in file-name order, dotdot, huge, text, and not in the order the archives
    // were written above.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[0].find("dotdot.zpk left out: its name \"..\""), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("huge.zpk left out: its manifest.json is larger"), std::string::npos) << messages[1];
    EXPECT_NE(messages[2].find("text.zpk left out: its manifest.json is no JSON"), std::string::npos) << messages[2];

    const Answer start = get("/");
    EXPECT_EQ(start.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(start.field("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(start.field("Content-Length"), std::to_string(start.body.size()));
    EXPECT_NE(start.body.find("<a href=\"/remote/index.html\">"), std::string::npos) << start.body;
    EXPECT_NE(start.body.find("<img src=\"/remote/icon.png\" />"), std::string::npos);
    EXPECT_EQ(start.body.find("huge"), std::string::npos);

    const Answer redirect = get("/remote?from=home");
    EXPECT_EQ(redirect.statusLine, "HTTP/1.1 303 See Other");
    // The app's bare name leads to its start URL, written as an absolute address, and the query
    // goes along.
    EXPECT_EQ(redirect.field("Location"), m_base + "/remote/index.html?from=home");
    const Answer followed = get("/remote", { "--location" });
    // With --location curl prints both answers one after the other. The split happens at the first
    // blank line, so the body here still contains the second head, and the page can just be
    // searched for, not compared.
    EXPECT_NE(followed.body.find(page), std::string::npos) << followed.head;

    // PNG and plain text have no entry in the host's own table of types, yet they must still
    // arrive with the right type here.
    const struct {
        const char* target;
        const char* type;
        std::string body;
    } files[] = {
        { "/remote/index.html", "text/html", page },
        { "/remote/js/app.js", "application/javascript", "hello();" },
        { "/remote/style.css", "text/css", "body {}" },
        { "/remote/icon.png", "image/png", kPng },
        { "/remote/feed.xml", "text/xml", "<feed/>" },
        { "/remote/notes.txt", "text/plain", "plain" },
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.target);
        const Answer answer = get(file.target);
        EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK");
        EXPECT_EQ(answer.field("Content-Type"), file.type);
        // max-age counts seconds: 30758400 is 356 days of 86400 seconds.
        EXPECT_EQ(answer.field("Cache-Control"), "public, max-age=30758400");
        EXPECT_EQ(answer.body, file.body);
    }
}

TEST_F(WebAppHostingConcurrency, NothingOutsideAnAppIsServed)
{
    if (!curlInstalled())
        GTEST_SKIP() << "curl is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(writeApp(m_folder.path(), "remote.zpk",
        { { "manifest.json", manifest("remote", "index.html") }, { "index.html", "page" } }));
    // A file beside the archive: the app's folder must not reach it either.
    std::ofstream(m_folder.path() / "secret.txt") << "root:x:0:0";
    start(m_folder.path());
    // Ways to climb out of the app's folder: plain dots, escaped dots, escaped slashes, and
    // backslashes both plain and escaped. "%252e" decodes once to "%2e" and must not be decoded
    // again into a dot. "/remote../secret.txt" starts with the app's name but is not inside the
    // app, and the last target is simply a file the app lacks.
    const char* targets[] = {
        "/remote/%2e%2e/%2e%2e/etc/passwd",
        "/remote/../../etc/passwd",
        "/remote/..%2f..%2fetc/passwd",
        "/remote/%2e%2e%5c%2e%2e%5cetc%5cpasswd",
        "/remote/..\\..\\etc\\passwd",
        "/remote/%252e%252e/etc/passwd",
        "/remote/%00/index.html",
        "/remote../secret.txt",
        "/remote/%2e%2e/secret.txt",
        "/etc/passwd",
        "/remote/missing.html",
    };
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        const Answer answer = get(target);
        // Matches a status from 400 to 409, so the test leaves open whether a target is refused as
        // malformed or as not found.
        EXPECT_NE(answer.statusLine.find(" 40"), std::string::npos) << answer.statusLine;
        // Both a usual /etc/passwd and the secret.txt written above start with this text, so one
        // search covers both.
        EXPECT_EQ(answer.body.find("root:"), std::string::npos);
    }
    EXPECT_EQ(get("/remote/index.html").body, "page") << "still serving";
}

TEST_F(WebAppHostingConcurrency, WithoutAppsTheRootIsNotFoundAndClientsStillConnect)
{
    if (!curlInstalled())
        GTEST_SKIP() << "curl is not installed (scripts/setup.sh installs it)";
    // The folder is empty, and start() still expects startWebApps to succeed: having no apps is no
    // failure.
    start(m_folder.path());
    const Answer root = get("/");
    EXPECT_EQ(root.statusLine, "HTTP/1.1 404 Request Not Found");
    EXPECT_EQ(root.body, "");

    // A web client's upgrade is still the binding's.
    const Answer upgrade = get("/",
        { "--max-time", "2", "--header", "Connection: Upgrade", "--header", "Upgrade: websocket", "--header",
            "Sec-WebSocket-Version: 13", "--header", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==", "--header",
            "Sec-WebSocket-Protocol: duvevi" },
        28); // curl waits on the open connection until its time is up
    EXPECT_EQ(upgrade.statusLine.rfind("HTTP/1.1 101 ", 0), 0u) << upgrade.statusLine;
    // By RFC 6455 this value follows from the key in the request alone, so it can be a fixed text.
    EXPECT_EQ(upgrade.field("Sec-WebSocket-Accept"), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");

    int status = -1;
    // Asked here and not at the top, so that the curl checks above also run on a machine without
    // the ws module.
    static_cast<void>(
        ChildProcess::run({ "node", "-e", "require('" + kPeers + "/node/node_modules/ws')" }, 30s, &status));
    if (status != 0)
        GTEST_SKIP() << "Node's ws is not installed (scripts/setup.sh installs it)";
    // The hello gets the server's.
    ChildProcess client({ "env", "WS_STAY_MS=300", "node", kPeers + "/node/remote-client.js",
        "ws://127.0.0.1:" + std::to_string(port()) + "/", "0123456789ABCDEF0123456789ABCDEF\nWeb Client" });
    ASSERT_TRUE(client.isStarted());
    // Polls with no waiting time, because this thread must go on doing the main thread's work
    // while the client talks to the server. -1 means that the client is still running.
    EXPECT_TRUE(runMainThreadUntil([&] { return client.waitForExit(0ms) != -1; }, 40s)) << client.output();
    EXPECT_NE(client.output().find("message {\"uid\":"), std::string::npos) << client.output();
}

// The bundle's own web app, as the build packed it: served with its types, and in a real browser
// it says hello over WebSocket and lists the factory's classes (here the system information only:
// no device registered its root classes).
TEST_F(WebAppHostingConcurrency, BundledRemoteAppLoadsAndTalksToTheServer)
{
    if (!curlInstalled())
        GTEST_SKIP() << "curl is not installed (scripts/setup.sh installs it)";
    start(std::filesystem::path(PLUGIN_BUNDLE_FOLDER) / "Contents" / "Resources");
    // Checked before the requests, so that a bundle built without the app fails with this message
    // rather than with a row of wrong answers.
    ASSERT_EQ(m_catalog->apps().size(), 1u) << "the build packs the app into the bundle";
    EXPECT_TRUE(m_catalog->messages().empty());

    EXPECT_EQ(get("/remote").field("Location"), m_base + "/remote/index.html");
    const struct {
        const char* target;
        const char* type;
        // A piece of the file that shows the right one was served. The WebSocket line names the
        // same subprotocol, duvevi, that the upgrade test offers, and md5Hex is the function the
        // digest test calls.
        const char* content;
    } files[] = {
        { "/remote/index.html", "text/html", "<script src=\"remote.js\"></script>" },
        { "/remote/remote.js", "application/javascript", "new WebSocket(url, 'duvevi')" },
        { "/remote/md5.js", "application/javascript", "function md5Hex(text)" },
        { "/remote/style.css", "text/css", "#slider" },
        { "/remote/icon.png", "image/png", "PNG" },
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.target);
        const Answer answer = get(file.target);
        EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK");
        EXPECT_EQ(answer.field("Content-Type"), file.type);
        EXPECT_NE(answer.body.find(file.content), std::string::npos);
    }
    EXPECT_NE(get("/").body.find("<img src=\"/remote/icon.png\" />"), std::string::npos);

    int status = -1;
    // One status answers for both needs: require throws when ws is missing, and accessSync with
    // mode 1 throws when Chromium is missing or may not be executed.
    static_cast<void>(ChildProcess::run(
        { "node", "-e",
            "require('" + kPeers + "/node/node_modules/ws'); require('fs').accessSync('/usr/bin/chromium', 1)" },
        30s, &status));
    if (status != 0)
        GTEST_SKIP() << "headless Chromium or Node's ws is not installed (scripts/setup.sh installs them)";
    ChildProcess browser({ "node", kPeers + "/node/chromium-page.js", "/usr/bin/chromium",
        m_base + "/remote/index.html?check=classes" });
    ASSERT_TRUE(browser.isStarted());
    // Kept outside the lambda so that the exit code of the poll that ended the wait can be checked
    // below.
    int exit = -1;
    EXPECT_TRUE(runMainThreadUntil(
        [&] {
            exit = browser.waitForExit(0ms);
            return exit != -1;
        },
        90s));
    EXPECT_EQ(exit, 0) << browser.output();
    // The whole output is compared, so an error line from the page would fail it too. The name is
    // the one SetUp gave the local node, and 1000 is the WebSocket code for a normal close.
    EXPECT_EQ(browser.output(), "hello Test App @ testhost; no login object; classes 1\nclosed 1000\n");
}
