// The device's setup view as a user meets it: the stand-in host runs the real bundle, its console
// opens, shows, edits and applies the view, and web clients (Node's ws, call-session.js) connect,
// log in and go.
#include "core/base/FUID.h"
#include "files/text/Md5.h"
#include "net/urls/HostAddresses.h"
#include "plugin/LoginState.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/interfaces/HostInterfaces.h"
#include "tests/host/support/HostProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using HostTest::HostProcess;

const std::string kBundle = PLUGIN_BUNDLE_FOLDER;
const std::string kPeers = PEERS_PATH;
const std::string kSection = "VUX Remote Device";

std::string hexOf(const FUID& id)
{
    char text[FUID::kPlainTextSize] = {};
    id.toString(text);
    return text;
}

std::string readFile(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// The value of a settings line "section<TAB>key<TAB>kind<TAB>value"; empty when absent.
std::string storedValue(const std::string& settings, const std::string& key)
{
    const std::string prefix = kSection + "\t" + key + "\t";
    const std::size_t at = settings.find(prefix);
    if (at == std::string::npos)
        return {};
    const std::size_t value = settings.find('\t', at + prefix.size()) + 1;
    return settings.substr(value, settings.find('\n', value) - value);
}

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string digestHexOf(const std::u16string& password)
{
    return RemoteVUX::LoginState::digestToHex(RemoteVUX::LoginState::computePasswordDigest(password.c_str()));
}

// One call of a session (see call-session.js).
std::string step(const std::string& target, const FUID& iid, int dispatchID, const std::string& args = "[]",
    const std::string& extra = "")
{
    return R"({"target":")" + target + R"(","iid":")" + hexOf(iid) + R"(","dispatchID":)" + std::to_string(dispatchID)
        + R"(,"args":)" + args + extra + "}";
}

std::string steps(const std::vector<std::string>& list)
{
    std::string joined = "[";
    for (const std::string& item : list)
        joined += (joined.size() > 1 ? "," : "") + item;
    return joined + "]";
}

constexpr int kCreateInstance = 1, kReleaseInstance = 2, kLoginMethod = 2;

std::string createLogin()
{
    return step("factory", Remote::IRemoteFactory::iid, kCreateInstance,
        R"([{"$uid":")" + hexOf(RemoteVUX::IDuvEVI::iid) + R"("}])", R"(,"save":"login")");
}

std::string loginWith(const std::string& credential)
{
    return step("login", RemoteVUX::IDuvEVI::iid, kLoginMethod, "[\"" + credential + "\"]");
}

std::string releaseLogin()
{
    return step("factory", Remote::IRemoteFactory::iid, kReleaseInstance, R"([{"$ref":"login"}])", R"(,"oneWay":true)");
}

std::string pause(int ms)
{
    return R"({"pause":)" + std::to_string(ms) + "}";
}

// A web client running its steps as a child; its output read as it comes.
class Session {
public:
    Session(std::uint16_t port, const FUID& nodeID, const std::string& stepsJson)
    {
        const std::string command = "node " + shellQuoted(kPeers + "/node/call-session.js")
            + " ws://127.0.0.1:" + std::to_string(port) + "/ " + hexOf(nodeID) + " " + shellQuoted(stepsJson) + " 2>&1";
        m_pipe = ::popen(command.c_str(), "r");
    }
    ~Session()
    {
        if (m_pipe)
            ::pclose(m_pipe);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads until the output holds the text, the session ended or the time passed.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = 20s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline && readSome()) {
        }
        return m_output.find(text) != std::string::npos;
    }
    const std::string& output() const { return m_output; }

private:
    bool readSome()
    {
        if (!m_pipe)
            return false;
        pollfd input { ::fileno(m_pipe), POLLIN, 0 };
        if (::poll(&input, 1, 50) <= 0)
            return true;
        char buffer[4096];
        const ssize_t got = ::read(::fileno(m_pipe), buffer, sizeof buffer);
        if (got <= 0)
            return false;
        m_output.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    FILE* m_pipe = nullptr;
    std::string m_output;
};

FUID clientID(std::uint32_t n)
{
    return FUID(0x5E7A0000 + n, 0x22222222, 0x33333333, 0x44444444 + n);
}

// The host with the plug-in and a settings file of the test's, driven through its console.
class SetupViewServer : public ::testing::Test {
protected:
    void TearDown() override { stopHost(); }

    void startHost(const std::string& settingsLines, const std::vector<std::string>& launcher = {})
    {
        if (!fs::exists(m_settings))
            std::ofstream(m_settings) << settingsLines;
        m_host = std::make_unique<HostProcess>(
            launcher, std::vector<std::string> { "--settings", m_settings.string(), kBundle });
        ASSERT_TRUE(m_host->started());
        ASSERT_TRUE(m_host->waitForOutput("type \"quit\"", 30s)) << m_host->output();
        const std::string& output = m_host->output();
        const std::string serving = "serving at http://localhost:";
        const std::size_t at = output.find(serving);
        if (at != std::string::npos)
            m_port = static_cast<std::uint16_t>(std::stoi(output.substr(at + serving.size())));
    }
    void stopHost()
    {
        if (!m_host)
            return;
        m_host->write("quit\n");
        EXPECT_EQ(m_host->wait(30s), 0) << m_host->output();
        m_host.reset();
    }
    // What the console printed for the command (the "device" command after it marks the end).
    std::string console(const std::string& command)
    {
        const std::size_t from = m_host->output().size();
        m_host->write(command + "\ndevice\n");
        const std::string marker = "device type \"Remote Devices\"";
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (m_host->output().find(marker, from) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            static_cast<void>(m_host->waitForOutput(marker + "<never>", 50ms));
        const std::size_t end = m_host->output().find(marker, from);
        EXPECT_NE(end, std::string::npos) << "the console did not answer: " << m_host->output().substr(from);
        return m_host->output().substr(from, end == std::string::npos ? std::string::npos : end - from);
    }
    // "setup show" until the view shows the line (the node table follows on the next main-loop
    // pass), or the last show.
    std::string showUntil(const std::string& line, std::chrono::milliseconds timeout = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string shown = console("setup show");
        while (shown.find(line) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            shown = console("setup show");
        }
        return shown;
    }
    [[nodiscard]] std::string settingsText() const { return readFile(m_settings); }

    TestSupport::TemporaryFolder m_folder;
    fs::path m_settings = m_folder.path() / "settings.txt";
    std::unique_ptr<HostProcess> m_host;
    std::uint16_t m_port = 0;
};

TEST_F(SetupViewServer, OpensWithTheVersionAndALoginSwitchThatEnablesThePasswordAtOnce)
{
    startHost("");
    const std::string opened = console("setup open");
    EXPECT_NE(opened.find("setup versionstring: \"Version 1.0.8.5\""), std::string::npos) << opened;
    EXPECT_NE(opened.find("setup enableauthentication: 0 (enabled)"), std::string::npos) << opened;
    EXPECT_NE(opened.find("setup password: (hidden) (disabled)"), std::string::npos) << opened;
    EXPECT_NE(opened.find("setup connectednodes: 0 rows (disabled)"), std::string::npos) << opened;
    // The address text names each address of the machine with the port the host serves at, once
    // the server told it is up.
    std::vector<std::string> addresses;
    static_cast<void>(getLocalIPAddresses(addresses)); // none: the text stays empty
    std::string expected;
    for (const std::string& address : addresses)
        expected
            += (expected.empty() ? "" : " , ") + std::string("http://") + address + ":" + std::to_string(m_port) + "/";
    expected = "setup urlstring: \"" + expected + "\" (enabled)";
    const std::string served = showUntil(expected);
    EXPECT_NE(served.find(expected), std::string::npos) << served;

    EXPECT_NE(console("setup set password typed").find("setup: password is disabled"), std::string::npos);
    EXPECT_NE(console("setup set enableauthentication 1").find("setup enableauthentication set"), std::string::npos);
    const std::string switchedOn = console("setup show");
    EXPECT_NE(switchedOn.find("setup password: (hidden) (enabled)"), std::string::npos) << switchedOn;
    EXPECT_NE(switchedOn.find("(edited, not applied)"), std::string::npos) << switchedOn;
    console("setup set enableauthentication 0");
    const std::string switchedOff = console("setup show");
    EXPECT_NE(switchedOff.find("setup password: (hidden) (disabled)"), std::string::npos) << switchedOff;

    // Nothing was applied: the login stays off.
    console("setup close");
    stopHost();
    EXPECT_EQ(storedValue(settingsText(), "Needs Authentication"), "0") << settingsText();
}

TEST_F(SetupViewServer, ApplyKeepsTheDigestUnderThePlaceholderAndTakesWhatWasTyped)
{
    const std::string secretDigest = digestHexOf(u"secret");
    startHost(kSection + "\tNeeds Authentication\ti\t1\n" + kSection + "\tPasswordDigest\ts\t" + secretDigest + "\n");
    const std::string opened = console("setup open");
    EXPECT_NE(opened.find("setup enableauthentication: 1 (enabled)"), std::string::npos) << opened;
    EXPECT_NE(opened.find("setup password: (hidden) (enabled)"), std::string::npos) << opened;

    struct Case {
        const char* what;
        std::string command; // before the apply; empty: none
        std::string digest;
    };
    const Case cases[] = {
        { "the placeholder untouched", "", secretDigest },
        { "an emptied field", "setup set password", digestHexOf(u"") },
        { "a typed password", "setup set password n\xC3\xA9w pass", digestHexOf(u"n\u00E9w pass") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.command.empty()) {
            EXPECT_NE(console(c.command).find(" set\n"), std::string::npos);
        }
        EXPECT_NE(console("setup apply").find("setup applied"), std::string::npos);
        EXPECT_EQ(storedValue(settingsText(), "PasswordDigest"), c.digest) << settingsText();
        EXPECT_EQ(storedValue(settingsText(), "Needs Authentication"), "1");
    }
    EXPECT_NE(console("setup set enableauthentication 0").find("set"), std::string::npos);
    console("setup apply");
    EXPECT_EQ(storedValue(settingsText(), "Needs Authentication"), "0") << settingsText();

    // The digest is kept, never shown.
    for (const std::string& digest : { secretDigest, digestHexOf(u""), digestHexOf(u"n\u00E9w pass") })
        EXPECT_EQ(m_host->output().find(digest), std::string::npos) << m_host->output();
}

TEST_F(SetupViewServer, AClientsRowShowsItsNameAndWhetherItIsLoggedIn)
{
    const std::string digest = digestHexOf(u"pw");
    startHost(kSection + "\tNeeds Authentication\ti\t1\n" + kSection + "\tPasswordDigest\ts\t" + digest + "\n");
    ASSERT_NE(m_port, 0);
    console("setup open");
    const std::string row = "setup connectednodes row 0: name \"Session Client\" connected ";
    Session client(m_port, clientID(1),
        steps({ createLogin(), pause(1500), loginWith(digest), pause(4000), releaseLogin(), pause(4000) }));

    ASSERT_TRUE(client.waitFor("step 1 paused")) << client.output();
    std::string shown = showUntil(row + "0");
    EXPECT_NE(shown.find("setup connectednodes: 1 row (disabled)"), std::string::npos) << shown;
    EXPECT_NE(shown.find(row + "0"), std::string::npos) << "connected, not logged in: " << shown;

    ASSERT_TRUE(client.waitFor("step 3 paused")) << client.output();
    EXPECT_NE(client.output().find("step 2 reply 0"), std::string::npos) << client.output();
    shown = showUntil(row + "1");
    EXPECT_NE(shown.find(row + "1"), std::string::npos) << "logged in: " << shown;

    ASSERT_TRUE(client.waitFor("step 5 paused")) << client.output();
    shown = showUntil(row + "0");
    EXPECT_NE(shown.find(row + "0"), std::string::npos) << "its login object went: " << shown;

    ASSERT_TRUE(client.waitFor("closed", 20s)) << client.output();
    shown = showUntil("setup connectednodes: 0 rows");
    EXPECT_NE(shown.find("setup connectednodes: 0 rows"), std::string::npos) << "the client went: " << shown;
}

TEST_F(SetupViewServer, AReconnectWithTheSameNodeKeepsOneRow)
{
    startHost("");
    ASSERT_NE(m_port, 0);
    console("setup open");
    const FUID sameNode = clientID(2);
    auto first = std::make_unique<Session>(m_port, sameNode, steps({ pause(3000) }));
    ASSERT_TRUE(first->waitFor("step 0 paused")) << first->output();
    EXPECT_NE(showUntil("1 row").find("setup connectednodes: 1 row"), std::string::npos);

    Session second(m_port, sameNode, steps({ pause(8000) }));
    ASSERT_TRUE(second.waitFor("step 0 paused")) << second.output();
    // The table settles on the next main-loop pass: one row, not two and not none.
    std::string shown = showUntil("setup connectednodes: 1 row");
    EXPECT_NE(shown.find("setup connectednodes: 1 row"), std::string::npos) << shown;
    // The first connection ends while the second lives: the row stays, once.
    ASSERT_TRUE(first->waitFor("closed", 20s)) << first->output();
    first.reset();
    std::this_thread::sleep_for(500ms);
    shown = showUntil("setup connectednodes: 1 row");
    EXPECT_NE(shown.find("setup connectednodes: 1 row"), std::string::npos) << shown;
    EXPECT_NE(shown.find("setup connectednodes row 0: name \"Session Client\""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("row 1:"), std::string::npos) << shown;
}

// Whether this user may make a network namespace with the interfaces the tests need.
bool privateNetworksWork()
{
    return std::system("unshare -rn sh -c 'ip link add probe0 type bridge' >/dev/null 2>&1") == 0;
}

// Runs the host in a network namespace of its own: loopback up, two bridges standing for the
// machine's network interfaces (10.200.0.1 and 10.200.1.1), then the preparation given.
std::vector<std::string> inPrivateNetwork(const std::string& preparation = "")
{
    const std::string script = "ip link set lo up && ip link add vuxa type bridge && ip addr add 10.200.0.1/24 dev vuxa"
                               " && ip link set vuxa up && ip link add vuxb type bridge"
                               " && ip addr add 10.200.1.1/24 dev vuxb && ip link set vuxb up || exit 97; "
        + preparation + " exec \"$@\"";
    return { "unshare", "-rn", "sh", "-c", script, "sh" };
}

TEST_F(SetupViewServer, TheAddressTextNamesEachInterfaceWithThePort)
{
    if (!privateNetworksWork())
        GTEST_SKIP() << "no network namespaces with bridges for this user";
    startHost("", inPrivateNetwork());
    console("setup open");
    const std::string expected = "setup urlstring: \"http://10.200.0.1:45000/ , http://10.200.1.1:45000/\" (enabled)";
    const std::string shown = showUntil(expected);
    EXPECT_NE(shown.find(expected), std::string::npos) << shown;
}

TEST_F(SetupViewServer, AllPortsHeldShowsTheStartupFailureAndTheConsoleAnswers)
{
    if (!privateNetworksWork())
        GTEST_SKIP() << "no network namespaces with bridges for this user";
    // Another process holds the ten ports (45000 to 45009) before the host starts; it ends when
    // the host does (its parent changes).
    const fs::path held = m_folder.path() / "held";
    const std::string holder = "const net = require('net'); let listening = 0;"
                               "for (let port = 45000; port < 45010; ++port)"
                               "  net.createServer().listen(port, () => { if (++listening === 10)"
                               "    require('fs').writeFileSync(process.argv[1], 'held'); });"
                               "const parent = process.ppid;"
                               "setInterval(() => { if (process.ppid !== parent) process.exit(0); }, 200);";
    const std::string preparation = "node -e " + shellQuoted(holder) + " " + shellQuoted(held.string())
        + " & n=0; while [ ! -e " + shellQuoted(held.string())
        + " ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done;";
    startHost("", inPrivateNetwork(preparation));
    ASSERT_TRUE(fs::exists(held)) << "the ports were not held";
    EXPECT_NE(m_host->output().find("not listening"), std::string::npos) << m_host->output();
    const std::string opened = console("setup open");
    EXPECT_NE(opened.find("setup urlstring: \"Server startup failue.\""), std::string::npos) << opened;
    EXPECT_NE(console("setup show").find("setup versionstring: \"Version 1.0.8.5\""), std::string::npos);
}

} // namespace
