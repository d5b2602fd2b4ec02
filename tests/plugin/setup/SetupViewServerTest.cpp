// The device's setup view as a user meets it: the stand-in host runs the real bundle, its console
// opens, shows, edits and applies the view, and web clients (Node's ws, call-session.js) connect,
// log in and go.
#include "core/base/FUID.h"
#include "files/text/Md5.h"
#include "net/urls/HostAddresses.h"
#include "plugin/LoginState.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/interfaces/HostInterfaces.h"
#include "tests/host/support/ServingHostTest.h"
#include "tests/host/support/Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace HostTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kSection = "VUX Remote Device";

std::string digestHexOf(const std::u16string& password)
{
    return RemoteVUX::LoginState::digestToHex(RemoteVUX::LoginState::computePasswordDigest(password.c_str()));
}

constexpr int kReleaseInstance = 2, kLoginMethod = 2;

std::string createLogin()
{
    return createStep(RemoteVUX::IDuvEVI::iid, "login");
}

std::string loginWith(const std::string& credential)
{
    return step("login", RemoteVUX::IDuvEVI::iid, kLoginMethod, "[\"" + credential + "\"]");
}

std::string releaseLogin()
{
    return step("factory", Remote::IRemoteFactory::iid, kReleaseInstance, R"([{"$ref":"login"}])", R"(,"oneWay":true)");
}

FUID clientID(std::uint32_t n)
{
    return FUID(0x5E7A0000 + n, 0x22222222, 0x33333333, 0x44444444 + n);
}

// The host with the plug-in and a settings file of the test's, driven through its console.
class SetupViewServer : public ServingHostTest {
protected:
    // Starts the host with the settings lines (unless the file is there) under the launcher; m_port
    // stays 0 when it does not serve.
    void startHost(const std::string& settingsLines, const std::vector<std::string>& launcher = {})
    {
        ServingHostTest::startHost(
            { .settingsLines = settingsLines, .launcher = launcher, .serving = HostStart::Serving::Optional });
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
        steps({ createLogin(), pauseStep(1500), loginWith(digest), pauseStep(4000), releaseLogin(), pauseStep(4000) }));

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
    auto first = std::make_unique<Session>(m_port, sameNode, steps({ pauseStep(3000) }));
    ASSERT_TRUE(first->waitFor("step 0 paused")) << first->output();
    EXPECT_NE(showUntil("1 row").find("setup connectednodes: 1 row"), std::string::npos);

    Session second(m_port, sameNode, steps({ pauseStep(8000) }));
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
