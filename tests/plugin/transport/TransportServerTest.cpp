// The transport as its clients meet it: the stand-in host runs the real bundle, a scripted web
// client (tests/peers/node/transport-client.js) drives the transport device and serves its own
// slaves and displays, and the host's console shows and moves the transport.
#include "objects/CmUID.h"
#include "objects/CmVariant.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/objects/Reference.h"
#include "tests/host/support/ServingHostTest.h"
#include "tests/net/support/ChildProcess.h"
#include "tests/plugin/support/RemoteCallPost.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using HostTest::ServingHostTest;
using NetTestSupport::ChildProcess;

const std::string kBundle = PLUGIN_BUNDLE_FOLDER;
const std::string kPeers = PEERS_PATH;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream input(text);
    for (std::string line; std::getline(input, line);)
        lines.push_back(line);
    return lines;
}

// A call the client was sent: the object's name, the method, its arguments and when it came.
struct Called {
    std::string object;
    int method = -1;
    std::string arguments;
    long atMs = 0;
    int text = 0; // which arriving text held it (counted from 1)
};

std::vector<Called> callsOf(const std::string& output)
{
    std::vector<Called> calls;
    int texts = 0;
    const std::regex callLine(R"(^called (\S+) (\d+) (\[.*\]) (\d+)$)");
    for (const std::string& line : linesOf(output)) {
        if (line.rfind("text ", 0) == 0)
            ++texts;
        std::smatch found;
        if (std::regex_match(line, found, callLine))
            calls.push_back({ found[1], std::stoi(found[2]), found[3], std::stol(found[4]), texts });
    }
    return calls;
}

std::vector<Called> callsOn(const std::vector<Called>& calls, const std::string& object, int method = -1)
{
    std::vector<Called> selected;
    for (const Called& call : calls)
        if (call.object == object && (method < 0 || call.method == method))
            selected.push_back(call);
    return selected;
}

// The replies of a method, in order, as their JSON texts.
std::vector<std::string> repliesOf(const std::string& output, int method)
{
    std::vector<std::string> replies;
    const std::string prefix = "reply " + std::to_string(method) + " ";
    for (const std::string& line : linesOf(output))
        if (line.rfind(prefix, 0) == 0)
            replies.push_back(line.substr(prefix.size()));
    return replies;
}

// A binary call of the sender to the object, POSTed as the HTTP binding takes it: the whole
// response (empty when it could not be sent).
std::string postCall(std::uint16_t port, const std::string& sender, const std::string& server,
    const std::string& object, std::int32_t method, const std::vector<double>& arguments)
{
    auto message = makeObject<Remote::DispatchMessage>();
    message->setInterfaceID(RemoteVUX::ITransportDevice::iid);
    message->setDispatchID(method);
    for (double argument : arguments)
        message->addArgument(makeObject<CmVariant>(argument).take(), false);
    FUID senderID, serverID, objectID;
    EXPECT_TRUE(senderID.fromString(sender.c_str()) && serverID.fromString(server.c_str())
        && objectID.fromString(object.c_str()));
    const Remote::Reference target(CmUID(serverID), CmUID(objectID), "", nullptr);
    return PluginTest::httpExchange("127.0.0.1", port, PluginTest::remoteCallPost(senderID, target, *message));
}

class TransportServer : public ServingHostTest {
protected:
    void SetUp() override
    {
        int status = -1;
        static_cast<void>(
            ChildProcess::run({ "node", "-e", "require('" + kPeers + "/node/node_modules/ws')" }, 30s, &status));
        if (status != 0)
            GTEST_SKIP() << "Node's ws is not installed (scripts/setup.sh installs it)";
        startHost();
    }

    std::unique_ptr<ChildProcess> client(const std::string& nodeID, const std::string& steps)
    {
        return std::make_unique<ChildProcess>(std::vector<std::string> { "node", kPeers + "/node/transport-client.js",
            "ws://127.0.0.1:" + std::to_string(m_port) + "/", nodeID, steps });
    }
    // Runs a client to its end: its output.
    std::string runClient(const std::string& nodeID, const std::string& steps)
    {
        auto process = client(nodeID, steps);
        EXPECT_EQ(process->waitForExit(60s), 0) << process->output();
        return process->output();
    }
    // Types the console command and waits for the state line that matches.
    bool consoleShows(const std::string& command, const std::string& expected, std::chrono::milliseconds bound = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::size_t before = m_host->output().size();
            m_host->write(command + "\n");
            // Reads what the host prints meanwhile (the text waited for never comes).
            static_cast<void>(m_host->waitForOutput("\x01", 300ms));
            if (m_host->output().find(expected, before) != std::string::npos)
                return true;
        }
        return false;
    }
};

// Method 0 starts and the position read later has moved; method 1 stops and it holds; method 14
// answers 0.0 although the host's tempo is 120.
TEST_F(TransportServer, StartMovesThePositionStopHoldsIt)
{
    const std::string output = runClient("C11E0000222222223333333344440001",
        R"([{"call":14},{"call":0},{"call":5},{"pause":400},{"call":5},{"call":2},{"call":1},{"call":5},)"
        R"({"pause":400},{"call":5},{"call":2}])");
    ASSERT_NE(output.find("transport made"), std::string::npos) << output;
    EXPECT_EQ(repliesOf(output, 14), std::vector<std::string> { "0" }) << output;
    EXPECT_EQ(repliesOf(output, 0), std::vector<std::string> { "1" }) << output;
    EXPECT_EQ(repliesOf(output, 2), (std::vector<std::string> { "1", "0" })) << "playing, then stopped";
    const std::vector<std::string> positions = repliesOf(output, 5);
    ASSERT_EQ(positions.size(), 4u) << output;
    EXPECT_GE(std::stod(positions[1]) - std::stod(positions[0]), 0.3) << "it moved while playing";
    EXPECT_EQ(positions[3], positions[2]) << "it holds once stopped";
    EXPECT_TRUE(consoleShows("transport", "stopped at 0:0")) << m_host->output();
}

// Displays get [position, time, time2] with the double first, in "RCs" texts, at most one per tick
// and none while stopped; a second display gets the pushes too.
TEST_F(TransportServer, DisplaysGetThePositionWhilePlayingOnly)
{
    const std::string output = runClient("C11E0000222222223333333344440002",
        R"([{"display":"first"},{"display":"second"},{"pause":200},{"call":0},{"pause":600},{"call":1},)"
        R"({"pause":300},{"post":6,"args":[0.5]},{"pause":300},{"removeDisplay":"second"},{"pause":800}])");
    const std::vector<Called> calls = callsOf(output);
    const std::vector<Called> first = callsOn(calls, "first", 0);
    const std::vector<Called> second = callsOn(calls, "second", 0);
    ASSERT_GE(first.size(), 10u) << output;
    EXPECT_GE(second.size(), 10u) << output;
    const std::regex pushed(R"re(^\[(\d+(\.\d+)?(e-?\d+)?),"(\d+:\d\d\.\d\d\d)","(\d+\.\d+\.\d+)"\]$)re");
    for (const Called& call : first)
        EXPECT_TRUE(std::regex_match(call.arguments, pushed)) << call.arguments;
    for (const std::string& line : linesOf(output))
        EXPECT_NE(line.rfind("text RC ", 0), 0u) << "pushes leave in the tick's batch: " << line;
    for (std::size_t i = 1; i < first.size(); ++i)
        EXPECT_NE(first[i].text, first[i - 1].text) << "at most one push per display and tick";
    // Stopped: after the last push of playback, only the locate's one push, then nothing.
    const std::vector<std::string> replies = repliesOf(output, 1);
    ASSERT_EQ(replies.size(), 1u);
    std::size_t afterLocate = 0;
    for (const Called& call : first)
        afterLocate += call.arguments.rfind("[0.5,", 0) == 0 ? 1 : 0;
    EXPECT_EQ(afterLocate, 1u) << "a locate while stopped shows once: " << output;
    EXPECT_EQ(first.back().arguments.rfind("[0.5,", 0), 0u) << "nothing after it while stopped: " << output;
    EXPECT_EQ(second.back().arguments.rfind("[0.5,", 0), 0u) << output;
    EXPECT_TRUE(consoleShows("transport", "slaves 0; displays 0")) << m_host->output();
}

// A slave registered with 2.5 shows on the console; the console's start reaches it once, the cycle
// switch at once with its state.
TEST_F(TransportServer, SlavesHearTheConsolesTransport)
{
    auto session = client("C11E0000222222223333333344440003", R"([{"slave":"follower","value":2.5},{"pause":8000}])");
    ASSERT_TRUE(consoleShows("transport", "slaves 1 (2.5); displays 0")) << m_host->output();
    m_host->write("transport start\ntransport start\ntransport start\n");
    m_host->write("transport cycle on\n");
    std::this_thread::sleep_for(300ms);
    m_host->write("transport cycle off\ntransport stop\n");
    ASSERT_TRUE(consoleShows("transport", "stopped")) << m_host->output();
    std::this_thread::sleep_for(300ms);
    session->stop();
    const std::vector<Called> calls = callsOf(session->output());
    EXPECT_EQ(callsOn(calls, "follower", 0).size(), 1u) << session->output();
    EXPECT_EQ(callsOn(calls, "follower", 1).size(), 1u) << session->output();
    const std::vector<Called> cycle = callsOn(calls, "follower", 5);
    ASSERT_EQ(cycle.size(), 2u) << session->output();
    EXPECT_EQ(cycle[0].arguments, "[1]");
    EXPECT_EQ(cycle[1].arguments, "[0]");
    EXPECT_TRUE(consoleShows("transport", "slaves 0; displays 0")) << m_host->output();
}

// The named values over the wire: "cycle" and "time" are value objects, an unknown name null; the
// value follows the console.
TEST_F(TransportServer, NamedValuesAnswerOverTheWire)
{
    m_host->write("transport locate 30\ntransport cycle on\n");
    ASSERT_TRUE(consoleShows("transport", "stopped at 0:30.000")) << m_host->output();
    const std::string output = runClient("C11E0000222222223333333344440004",
        R"([{"value":"cycle","save":"cycle"},{"valueCall":"cycle","method":2},{"value":"time","save":"time"},)"
        R"({"valueCall":"time","method":0},{"value":"tempo"}])");
    EXPECT_NE(output.find("value cycle object"), std::string::npos) << output;
    EXPECT_NE(output.find("valueReply 2 1"), std::string::npos) << output;
    EXPECT_NE(output.find("value time object"), std::string::npos) << output;
    EXPECT_NE(output.find(R"(valueReply 0 {"s":"0:30.000")"), std::string::npos) << output;
    EXPECT_NE(output.find("value tempo null"), std::string::npos) << output;
}

// A client killed with slaves and displays registered leaves none behind.
TEST_F(TransportServer, AKilledClientLeavesNoSlaveOrDisplay)
{
    const std::string output = runClient("C11E0000222222223333333344440005",
        R"([{"slave":"a","value":1},{"slave":"b","value":2},{"display":"d"},{"pause":300},{"exit":true}])");
    EXPECT_EQ(output.find("closed"), std::string::npos) << "it ended without closing: " << output;
    EXPECT_TRUE(consoleShows("transport start", "slaves 0; displays 0", 15s)) << m_host->output();
    // A client after it is served as usual.
    const std::string next = runClient("C11E0000222222223333333344440006", R"([{"display":"d"},{"pause":300}])");
    EXPECT_FALSE(callsOn(callsOf(next), "d", 0).empty()) << next;
}

// Over the binary binding a call with the wrong number of arguments is refused (500) and reaches
// no host operation; the same method with its two arguments does.
TEST_F(TransportServer, BinaryCallsWithTheWrongArityReachNothing)
{
    const std::string clientID = "C11E0000222222223333333344440007";
    auto session = client(clientID, R"([{"pause":15000}])");
    const std::regex made(R"(hello ([0-9A-F]{32})\ntransport made ([0-9A-F]{32})\n)");
    std::smatch found;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::string output;
    while (!std::regex_search(output = session->output(), found, made) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(found.empty()) << output;
    const std::string server = found[1];
    const std::string object = found[2];

    const std::string oneArgument = postCall(m_port, clientID, server, object, 9, { 1.0 });
    EXPECT_EQ(oneArgument.rfind("HTTP/1.1 500", 0), 0u) << oneArgument;
    const std::string threeArguments = postCall(m_port, clientID, server, object, 28, { 1.0, 2.0, 3.0 });
    EXPECT_EQ(threeArguments.rfind("HTTP/1.1 500", 0), 0u) << threeArguments;
    EXPECT_TRUE(consoleShows("transport", "loop 0:00.000-0:04.000")) << m_host->output();
    EXPECT_TRUE(consoleShows("transport", "slaves 0; displays 0")) << m_host->output();

    const std::string twoArguments = postCall(m_port, clientID, server, object, 9, { 1.0, 2.0 });
    EXPECT_EQ(twoArguments.rfind("HTTP/1.1 200", 0), 0u) << twoArguments;
    EXPECT_TRUE(consoleShows("transport", "loop 0:01.000-0:02.000")) << m_host->output();
    session->stop();
}

// The time on the machine's clock of a client's "clock" line (its hello), and when it printed it.
struct ClientClock {
    long helloEpochMs = -1;
    long atMs = -1;
};

ClientClock clockOf(const std::string& output)
{
    const std::regex clockLine(R"(^clock (\d+) (\d+)$)");
    for (const std::string& line : linesOf(output)) {
        std::smatch found;
        if (std::regex_match(line, found, clockLine))
            return { std::stol(found[1]), std::stol(found[2]) };
    }
    return {};
}

// A client that stops reading is closed after the send bound (5 s), in a network namespace of the
// test's own whose socket buffers are 4 KiB (so that its sends back up at once); a reading client
// keeps getting its display pushes: while the stalled one is still connected, and after it was
// closed. The server's open connections are counted every 200 ms, each count stamped on the
// machine's clock, so that the stalled client's close is placed on the clients' time line: the
// last count that still holds both shows a time it was connected.
TEST(TransportServerStalled, AClientThatStopsReadingIsClosedWhileTheOthersGetPushes)
{
    int status = -1;
    static_cast<void>(ChildProcess::run({ "unshare", "-rn", "true" }, 30s, &status));
    if (status != 0)
        GTEST_SKIP() << "no network namespace can be made here";
    TestSupport::TemporaryFolder folder;
    const std::string client = "node " + kPeers + "/node/transport-client.js ws://127.0.0.1:45000/ ";
    const std::string counts = (folder.path() / "connections.txt").string();
    const std::string script = "ip link set lo up && sysctl -q -w net.ipv4.tcp_rmem='4096 4096 4096' "
                               "net.ipv4.tcp_wmem='4096 4096 4096' || exit 3\n"
                               "( sleep 3; echo 'transport start'; sleep 10; echo transport; sleep 4; echo quit ) | "
        + std::string(VUX_HOST_PATH) + " --settings " + (folder.path() / "settings.txt").string() + " " + kBundle
        + " > " + (folder.path() / "host.txt").string()
        + " 2>&1 &\n"
          "sleep 2\n"
        + client + "C11E0000222222223333333344440008 '[{\"display\":\"reader\"},{\"clock\":true},{\"pause\":14000}]' > "
        + (folder.path() / "reader.txt").string() + " 2>&1 &\n" + client
        + "C11E0000222222223333333344440009 '[{\"display\":\"stalled\"},{\"stopReading\":true},{\"clock\":true},"
          "{\"pause\":14000},{\"exit\":true}]' > "
        + (folder.path() / "stalled.txt").string()
        + " 2>&1 &\n"
          "for i in $(seq 60); do echo \"$(date +%s%3N) $(ss -Htn state established '( sport = :45000 )' | wc -l)\"; "
          "sleep 0.2; done > "
        + counts + "\nwait\n";
    const std::string ran = ChildProcess::run({ "unshare", "-rn", "bash", "-c", script }, 120s, &status);
    ASSERT_EQ(status, 0) << ran;
    auto read = [&](const char* name) {
        std::ifstream file(folder.path() / name);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    const std::string host = read("host.txt");
    const std::string reader = read("reader.txt");
    const std::string stalled = read("stalled.txt");
    EXPECT_NE(host.find("vux-host: ending"), std::string::npos) << host;
    EXPECT_EQ(host.find("ERROR"), std::string::npos) << host;
    // Ten seconds after the start the server had closed the stalled client, whose display went with
    // it: the reader's is left.
    EXPECT_NE(host.find("; slaves 0; displays 1\n"), std::string::npos) << host << stalled;
    const std::vector<Called> pushes = callsOn(callsOf(reader), "reader", 0);
    ASSERT_GE(pushes.size(), 200u) << reader;
    long longestGap = 0;
    for (std::size_t i = 1; i < pushes.size(); ++i)
        longestGap = std::max(longestGap, pushes[i].atMs - pushes[i - 1].atMs);
    EXPECT_LT(longestGap, 7000) << "pushes to the reader never stop for longer than the send bound";
    EXPECT_GE(pushes.back().atMs - pushes.front().atMs, 9000) << "they go on to the end";

    // When the stalled client stopped reading, and the last stamp at which it was still connected.
    const ClientClock readerClock = clockOf(reader);
    const ClientClock stalledClock = clockOf(stalled);
    ASSERT_GE(readerClock.helloEpochMs, 0) << reader;
    ASSERT_GE(stalledClock.helloEpochMs, 0) << stalled;
    const long stallEpochMs = stalledClock.helloEpochMs + stalledClock.atMs;
    long connectedEpochMs = -1;
    std::size_t countsRead = 0;
    for (const std::string& line : linesOf(read("connections.txt"))) {
        std::istringstream fields(line);
        long epochMs = -1;
        int open = -1;
        if (fields >> epochMs >> open)
            ++countsRead;
        if (open == 2)
            connectedEpochMs = epochMs;
    }
    ASSERT_GE(countsRead, 50u) << read("connections.txt");
    // The stalled client's sends back up about a second after it stopped reading; it goes only
    // after the send bound.
    const long backedUpEpochMs = stallEpochMs + 2000;
    ASSERT_GE(connectedEpochMs, backedUpEpochMs + 1000) << "the stalled client went too soon\n"
                                                        << read("connections.txt");
    std::size_t whileStalled = 0;
    for (const Called& push : pushes) {
        const long epochMs = readerClock.helloEpochMs + push.atMs;
        whileStalled += epochMs > backedUpEpochMs && epochMs < connectedEpochMs ? 1 : 0;
    }
    EXPECT_GE(whileStalled, 10u) << "the reader got pushes between " << backedUpEpochMs << " and " << connectedEpochMs
                                 << ", while the stalled client was still connected\n"
                                 << reader;
}

// The fixture web app in headless Chromium, used as a user would: Play, the shown position moves,
// Stop, it holds.
TEST_F(TransportServer, BrowserPlaysMovesStopsAndHolds)
{
    int status = -1;
    static_cast<void>(
        ChildProcess::run({ "node", "-e", "require('fs').accessSync('/usr/bin/chromium', 1)" }, 30s, &status));
    if (status != 0)
        GTEST_SKIP() << "headless Chromium is not installed (scripts/setup.sh installs it)";
    ChildProcess browser({ "node", kPeers + "/node/chromium-page.js", "/usr/bin/chromium",
        "http://127.0.0.1:" + std::to_string(m_port) + "/remote/index.html?check=transport" });
    ASSERT_TRUE(browser.isStarted());
    EXPECT_EQ(browser.waitForExit(90s), 0) << browser.output();
    const std::regex expected(
        R"(; no login needed; classes 9; transport moved; held at \d+:\d\d\.\d\d\d\nclosed 1000\n)");
    EXPECT_TRUE(std::regex_search(browser.output(), expected)) << browser.output();
    EXPECT_TRUE(consoleShows("transport", "stopped at")) << m_host->output();
}

} // namespace
