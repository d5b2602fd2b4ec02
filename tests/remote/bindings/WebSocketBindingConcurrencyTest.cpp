/*
 * Starts web clients as child processes against a WebSocket server in this process and checks what
 * each side sees: the protocol offer, the hello, calls and replies both ways, batches, time-outs
 * and closing. The fixture builds a fresh node manager with the WebSocket binding for each test
 * and keeps its port in a URL that goes to the clients. The test's thread is also the main thread,
 * so waiting is done by polling loops that keep main-thread work running. Remote calls are made
 * from extra threads, joined before their results are read. The clients report by printing lines,
 * which the tests split by prefix and compare with the expected texts.
 */
#include "remote/bindings/WebSocketBinding.h"

#include "core/text/String.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "net/http/MultiThreadedServer.h"
#include "objects/CmUID.h"
#include "objects/CmVariant.h"
#include "platform/MainRunLoop.h"
#include "remote/calls/RemoteCallManager.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/node/LocalNode.h"
#include "remote/node/NodeManager.h"
#include "remote/objects/Reference.h"
#include "remote/websocket/WebSocketNode.h"
#include "services/MainThreadPass.h"
#include "tests/net/support/ChildProcess.h"
#include "tests/net/support/IsolatedServers.h"
#include "tests/remote/support/RemoteTestSupport.h"
#include "tests/remote/websocket/WebSocketTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using NetTestSupport::ChildProcess;
using Remote::DispatchMessage;
using Remote::NodeManager;
using Remote::Reference;
using Remote::WebSocketBinding;
using namespace std::chrono_literals;

namespace {

// The path comes from the build as a macro. It is passed as a program argument and is also pasted
// between single quotes into a line of JavaScript, so it must hold no single quote or backslash.
const std::string kPeers = PEERS_PATH;

// An ID's text is 32 characters, and the 33rd byte is the terminating zero. The buffer starts
// zeroed and is copied into the returned string, so nothing points at it afterwards.
std::string textOf(const FUID& id)
{
    char text[33] = {};
    id.toString(text);
    return text;
}

// Polls from the calling thread, which must be the main thread: test the condition, run one pass
// of queued work, then up to 10 ms of the run loop. The bound is looked at only between rounds, so
// a condition or pass that blocks can overrun it.
bool runMainThreadUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        Services::runMainThreadPass();
        Platform::MainRunLoop::instance().runFor(std::chrono::milliseconds(10));
    }
    // The condition is evaluated once more here, even after it has ended the loop by being true.
    // It must therefore give the same answer when asked again, and one that comes true just at the
    // deadline still counts.
    return condition();
}

bool nodeWsInstalled()
{
    // Starting at -1 means that only an exit code of 0 actually reported counts as installed. Node
    // exits with another code when require throws.
    int status = -1;
    static_cast<void>(
        ChildProcess::run({ "node", "-e", "require('" + kPeers + "/node/node_modules/ws')" }, 30s, &status));
    return status == 0;
}

bool chromiumInstalled()
{
    // Mode 1 asks for execute permission. accessSync throws when the file is missing or not
    // executable, so node then ends with a code other than 0.
    int status = -1;
    static_cast<void>(
        ChildProcess::run({ "node", "-e", "require('fs').accessSync('/usr/bin/chromium', 1)" }, 30s, &status));
    return status == 0;
}

// Every line of the output.
std::vector<std::string> allLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < output.size()) {
        // Blank lines are kept, but a final newline adds no empty entry: "a\n\nb\n" gives "a", ""
        // and "b". A last line without a newline is taken up to the end of the output.
        std::size_t end = output.find('\n', begin);
        if (end == std::string::npos)
            end = output.size();
        lines.push_back(output.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// The lines of the output that begin with the prefix, without it.
std::vector<std::string> linesOf(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < output.size()) {
        std::size_t end = output.find('\n', begin);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(begin, end - begin);
        // rfind with position 0 can match only at the start of the line, so a prefix further in
        // does not count. With the prefix "closed ", the line "closed 1000" yields "1000", and
        // "unserved 3" is not taken for "served ".
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line.substr(prefix.size()));
        begin = end + 1;
    }
    return lines;
}

// A call of method 0 of the factory interface, without arguments. Flags of 0 make it one-way, so
// invoke does not wait for an answer; kReplyWanted makes invoke block until a reply, the time-out
// or the end of the connection.
IPtr<DispatchMessage> clientCall(std::int32_t flags)
{
    auto message = makeObject<DispatchMessage>();
    message->setInterfaceID(Remote::IRemoteFactory::iid);
    message->setDispatchID(0);
    message->setFlags(flags);
    return message;
}

// One node of this process with the WebSocket binding, and the test's thread as its main thread.
class RemoteWebSocketBindingConcurrency : public testing::Test {
protected:
    // The order matters: the old manager goes first, and the binding's class name, the main thread
    // and the isolated servers are in place before instance() creates the new manager and its
    // binding.
    void SetUp() override
    {
        // A skip here leaves SetUp at once and the test body does not run, but googletest still
        // calls TearDown. TearDown must therefore cope with members that were never set.
        if (!nodeWsInstalled())
            GTEST_SKIP() << "Node's ws is not installed (scripts/setup.sh installs it)";
        NodeManager::terminate();
        NodeManager::setBindingClassName("WebSocketBinding");
        NodeManager::setTimeOutFilePath("/nonexistent/rot_timeout.txt");
        Remote::DefaultMainThreadDetector::setMainThread();
        m_isolated = std::make_unique<NetTestSupport::IsolatedServers>();
        m_isolated->dnsSd().setHostName("127.0.0.1");
        // Clients receive this name in the server's hello, and several tests compare that text
        // exactly, so a change here has to be made there too.
        Remote::LocalNode::instance()->setName("Test App @ testhost");
        m_manager = NodeManager::instance();
        ASSERT_NE(m_manager, nullptr);
        m_binding = IPtr<WebSocketBinding>(castObject<WebSocketBinding>(m_manager->getBinding().get()));
        ASSERT_TRUE(m_binding) << "the manager made the WebSocket binding by its class name";
        // The server comes up while the main thread runs, so its port is polled. A port of 0
        // stands for not ready, and the URL below can be built only once this has passed.
        ASSERT_TRUE(runMainThreadUntil([&] { return serverPort() != 0; })) << "the server is up";
        Services::runMainThreadPass();
        m_localID = Remote::LocalNode::instance()->getNodeID();
        m_url = "ws://127.0.0.1:" + std::to_string(serverPort()) + "/";
    }
    // Undoes SetUp from the inside out. The fixture's reference to the binding goes before the
    // manager ends, one more pass runs the work left for the main thread, and the isolated servers
    // outlive both. The global settings are reset last so that the next test starts from the
    // defaults.
    void TearDown() override
    {
        m_binding = nullptr;
        NodeManager::terminate();
        Services::runMainThreadPass();
        NodeManager::setBindingClassName(nullptr);
        m_isolated.reset();
        NodeManager::setTimeOutFilePath(nullptr);
        Remote::DefaultMainThreadDetector::clearMainThread();
    }

    [[nodiscard]] std::uint16_t serverPort() const
    {
        // Gives 0 both without a binding and while the binding has no server yet, which lets SetUp
        // call it over and over during the start.
        IPtr<HTTP::MultiThreadedServer> server = m_binding ? m_binding->getServer() : nullptr;
        return server ? server->getDescription().getPort() : 0;
    }

    // A web client sending the texts (see remote-client.js), with the main thread running until
    // it ended: its output.
    std::string runClient(const std::vector<std::string>& texts, const std::string& protocols = "duvevi",
        const std::string& stayMs = "300", const std::function<void(ChildProcess&)>& meanwhile = nullptr)
    {
        // The env program sets the variables for the child alone, so this process's environment
        // stays unchanged and one run's settings cannot leak into the next.
        std::vector<std::string> command { "env", "WS_PROTOCOLS=" + protocols, "WS_STAY_MS=" + stayMs };
        // The answer is read here, when the command is built, so a test must set it before it
        // calls runClient. Left empty, the variable is not passed at all and the client stays
        // silent.
        if (!m_answer.empty())
            command.push_back("WS_ANSWER=" + m_answer);
        command.insert(command.end(), { "node", kPeers + "/node/remote-client.js", m_url });
        command.insert(command.end(), texts.begin(), texts.end());
        return runPeer(command, meanwhile);
    }

    // A peer program, with the main thread running until it ended: its output.
    std::string runPeer(const std::vector<std::string>& command,
        const std::function<void(ChildProcess&)>& meanwhile = nullptr, std::chrono::milliseconds bound = 40s)
    {
        // The callback runs on the test's thread right after the start, before the wait for the
        // exit. Nothing runs the main thread for it, so it has to do that itself while it waits
        // for a node. A failed ASSERT inside it leaves only the callback; the wait below still
        // follows, with its full bound counted from then.
        ChildProcess client(command);
        EXPECT_TRUE(client.isStarted());
        if (meanwhile)
            meanwhile(client);
        int status = -1;
        EXPECT_TRUE(runMainThreadUntil(
            [&] {
                // A wait of 0 ms only asks, and -1 means still running. The polling loop asks once
                // more after the exit, so the code has to be still available on a second call.
                status = client.waitForExit(0ms);
                return status != -1;
            },
            bound))
            << client.output();
        // The closed connection's node goes on the main thread.
        static_cast<void>(runMainThreadUntil([&] { return m_manager->getNodes().empty(); }, 2s));
        return client.output();
    }

    // Runs the main thread until the client's node is in the manager: the node.
    IPtr<Remote::Node> waitForNode(ChildProcess& client, const FUID& id)
    {
        // The returned reference keeps the node object usable after the manager has dropped it, so
        // tests can still check its name or that it is disconnected. On a time-out the result is
        // null with a failure recorded, and callers assert on it before they use it.
        IPtr<Remote::Node> node;
        EXPECT_TRUE(runMainThreadUntil([&] {
            static_cast<void>(client.output());
            node = m_manager->findNode(id);
            return bool(node);
        })) << client.output();
        return node;
    }

    // tests/peers/node/wsclient.js with the options and steps, against this node.
    [[nodiscard]] std::vector<std::string> wsclient(
        const std::vector<std::string>& options, const std::vector<std::string>& steps) const
    {
        // The script takes its options before the URL and its steps after it, and the steps keep
        // the order given.
        std::vector<std::string> command { "node", kPeers + "/node/wsclient.js" };
        command.insert(command.end(), options.begin(), options.end());
        command.push_back(m_url);
        command.insert(command.end(), steps.begin(), steps.end());
        return command;
    }

    // The first text a client must send: its 32-character node ID, a newline and its name. Exactly
    // two lines are accepted; BadHellosCloseWithoutANode covers the variants that are refused.
    [[nodiscard]] std::string hello(const FUID& id, const char* name = "Web Client") const
    {
        return textOf(id) + "\n" + name;
    }

    std::unique_ptr<NetTestSupport::IsolatedServers> m_isolated;
    // Not owned. It is valid from SetUp until TearDown terminates the manager.
    NodeManager* m_manager = nullptr;
    IPtr<WebSocketBinding> m_binding;
    // This node's own ID, used as the target in calls from clients and as the "uid" expected in
    // the server's hello.
    CmUID m_localID;
    std::string m_url;
    // What the client answers to calls; empty: it answers none.
    std::string m_answer;
};

} // namespace

TEST_F(RemoteWebSocketBindingConcurrency, ServerHelloNamesTheNodeAndItsDnsSdUid)
{
    // The ID announced in the DNS-SD text record must be the same one that the hello carries, so a
    // client can match a discovered service with the node that it then talks to.
    const char* uid
        = m_binding->getServer()->getDescription().getTextRecordValueForKey(Remote::HttpBinding::kUniqueIDKey);
    ASSERT_NE(uid, nullptr);
    EXPECT_STREQ(
        m_binding->getServer()->getDescription().getTextRecordValueForKey(WebSocketBinding::kWebSocketSupportKey),
        "true");
    const CmUID clientID = RemoteTest::newNodeID();
    IPtr<Remote::Node> seen;
    // The client stays 1.5 s, which leaves time to catch its node in the manager. The reference
    // taken here outlives the connection, and the checks of name, address and disconnection after
    // the run depend on it.
    const std::string output = runClient({ hello(clientID) }, "duvevi", "1500", [&](ChildProcess& client) {
        EXPECT_TRUE(runMainThreadUntil([&] {
            static_cast<void>(client.output());
            seen = m_manager->findNode(clientID);
            return bool(seen);
        }));
    });
    EXPECT_EQ(linesOf(output, "protocol "), std::vector<std::string> { "duvevi" });
    EXPECT_EQ(linesOf(output, "message "),
        std::vector<std::string> { R"({"uid":")" + std::string(uid) + R"(","name":"Test App @ testhost"})" });
    ASSERT_TRUE(seen) << output;
    EXPECT_EQ(seen->getName(), "Web Client");
    EXPECT_EQ(seen->getAddress(), "127.0.0.1");
    EXPECT_TRUE(castObject<Remote::WebSocketNode>(static_cast<FObject*>(seen.get())));
    EXPECT_FALSE(m_manager->findNode(clientID)) << "the closed connection removed its node";
    EXPECT_TRUE(seen->isDisconnected());
}

TEST_F(RemoteWebSocketBindingConcurrency, OnlyTheDuveviProtocolOpens)
{
    struct Case {
        const char* offer;
        bool taken;
    };
    // The offer is split at commas and each entry is compared whole and with its case.
    // "chat,duvevi" therefore opens by its second entry, while "DUVEVI" and "xduvevi" do not.
    for (const Case& test : { Case { "duvevi", true }, Case { "chat,duvevi", true }, Case { "DUVEVI", false },
             Case { "xduvevi", false } }) {
        SCOPED_TRACE(test.offer);
        // A refused client would stay 20 s: only the server's close ends it sooner.
        const auto began = std::chrono::steady_clock::now();
        const std::string output
            = runClient({ hello(RemoteTest::newNodeID()) }, test.offer, test.taken ? "300" : "20000");
        const std::vector<std::string> messages = linesOf(output, "message ");
        if (test.taken) {
            EXPECT_EQ(linesOf(output, "protocol "), std::vector<std::string> { "duvevi" });
            // The single message is the server's hello. A refused client gets none, although it
            // was given a valid hello to send.
            EXPECT_EQ(messages.size(), 1U) << output;
        } else {
            EXPECT_TRUE(messages.empty()) << output;
            EXPECT_EQ(linesOf(output, "closed ").size(), 1U) << output;
            EXPECT_LT(std::chrono::steady_clock::now() - began, 15s) << output;
        }
    }
}

TEST_F(RemoteWebSocketBindingConcurrency, BadHellosCloseWithoutANode)
{
    const std::string valid = textOf(RemoteTest::newNodeID());
    // In turn: an ID one character short, an ID of all zeros, this node's own ID, a third line,
    // and an ID without a name line.
    for (const std::string& bad : { valid.substr(0, 31) + "\nWeb Client", std::string(32, '0') + "\nWeb Client",
             textOf(m_localID) + "\nWeb Client", valid + "\nWeb Client\nthird", valid }) {
        SCOPED_TRACE(bad);
        const std::string output = runClient({ bad }, "duvevi", "3000");
        // The server sends its own hello only in answer to an accepted one, so a refused client
        // sees no message at all.
        EXPECT_TRUE(linesOf(output, "message ").empty()) << output;
        EXPECT_EQ(linesOf(output, "closed ").size(), 1U) << output;
        EXPECT_TRUE(m_manager->getNodes().empty());
    }
}

TEST_F(RemoteWebSocketBindingConcurrency, GetClassesIsAnswered)
{
    // The number in "Mid" is chosen by the caller and comes back in the reply, which is how a
    // reply is matched to its call. "S" is a fresh ID here, different from the one in the hello,
    // and the call is still answered.
    const std::string call = R"({"RC":{"Mid":5,"S":")" + textOf(RemoteTest::newNodeID()) + R"(","Ref":{"nodeID":")"
        + textOf(m_localID) + R"(","objectID":")" + textOf(CmUID(Remote::RemoteFactory::kObjectID))
        + R"("},"Message":{"iid":")" + textOf(Remote::IRemoteFactory::iid) + R"(","dispatchID":0,"flags":1}}})";
    const std::string output = runClient({ hello(RemoteTest::newNodeID()), call });
    const std::vector<std::string> messages = linesOf(output, "message ");
    ASSERT_EQ(messages.size(), 2U) << output;
    // The class IDs the factory makes, not the answer for an unknown target ({"ReturnValue":0}).
    EXPECT_EQ(messages[1].rfind(R"({"RP":{"ReturnValue":[{"GUID":")", 0), 0U) << messages[1];
    // Only the start, one entry's ending and the tail of the reply are compared, so the test does
    // not depend on which classes are registered or in what order.
    EXPECT_NE(messages[1].find(R"(,"_cID":"CmUID"})"), std::string::npos) << messages[1];
    EXPECT_NE(messages[1].find(R"(],"Mid":5}})"), std::string::npos) << messages[1];
}

TEST_F(RemoteWebSocketBindingConcurrency, UnanswereredCallFailsAfterTheTimeOutOrWhenTheClientGoes)
{
    struct Case {
        const char* stayMs;
        std::int32_t timeoutMs;
        std::chrono::milliseconds atLeast;
    };
    // A silent client: the call time-out ends the wait. A client that goes: its end does.
    for (const Case& test : { Case { "4000", 300, 250ms }, Case { "500", 20000, 0ms } }) {
        SCOPED_TRACE(test.stayMs);
        m_manager->setCallTimeout(test.timeoutMs);
        const CmUID clientID = RemoteTest::newNodeID();
        // Starts as success, so the expected failure has to come from the call itself. If the node
        // never appears and the callback returns early, the check below fails as well.
        Remote::DispatchResult result = Remote::kDispatchOk;
        std::chrono::steady_clock::duration took {};
        const std::string output = runClient({ hello(clientID) }, "duvevi", test.stayMs, [&](ChildProcess& client) {
            IPtr<Remote::Node> node;
            ASSERT_TRUE(runMainThreadUntil([&] {
                static_cast<void>(client.output());
                node = m_manager->findNode(clientID);
                return bool(node);
            }));
            auto message = makeObject<DispatchMessage>();
            message->setInterfaceID(Remote::IRemoteFactory::iid);
            message->setDispatchID(0);
            message->setFlags(DispatchMessage::kReplyWanted);
            const Reference target(clientID, RemoteTest::newNodeID(), "Client Object", nullptr);
            std::atomic<bool> done { false };
            // invoke blocks until the call ends, so it runs on its own thread while this one keeps
            // the main thread going. The flag is set last, and result and took are read only after
            // the join.
            std::thread caller([&] {
                const auto began = std::chrono::steady_clock::now();
                result = node->invoke(target, *message);
                took = std::chrono::steady_clock::now() - began;
                done = true;
            });
            EXPECT_TRUE(runMainThreadUntil([&] { return done.load(); }, 15s));
            caller.join();
        });
        EXPECT_EQ(result, Remote::kDispatchFailed);
        EXPECT_GE(took, test.atLeast);
        EXPECT_LT(took, 10s);
        const std::vector<std::string> messages = linesOf(output, "message ");
        ASSERT_EQ(messages.size(), 2U) << output;
        // Message 0 is the server's hello. The numbers of outgoing calls start at 1 for each node,
        // so a new connection begins again at 1.
        EXPECT_EQ(messages[1].rfind(R"({"RC":{"Mid":1,)", 0), 0U) << "the first call of the node: " << messages[1];
    }
}

TEST_F(RemoteWebSocketBindingConcurrency, RefusedTextsCloseTheConnectionAndRemoveTheNode)
{
    // A well-formed call that would be answered on an open connection. It is sent after the
    // refused text, so the lack of a reply shows that nothing behind a refused text is carried
    // out.
    const std::string call = R"({"RC":{"Mid":5,"S":")" + textOf(RemoteTest::newNodeID()) + R"(","Ref":{"nodeID":")"
        + textOf(m_localID) + R"(","objectID":")" + textOf(CmUID(Remote::RemoteFactory::kObjectID))
        + R"("},"Message":{"iid":")" + textOf(Remote::IRemoteFactory::iid) + R"(","dispatchID":0,"flags":1}}})";
    // A syntax error, a document that is no object, a reply nobody waits for, a hello again.
    for (const std::string& refused : { std::string("{\"RC\":"), std::string("[1,2]"),
             std::string(R"({"RP":{"Mid":77,"returnValue":1}})"), hello(RemoteTest::newNodeID()) }) {
        SCOPED_TRACE(refused);
        const auto began = std::chrono::steady_clock::now();
        // The client would stay 20 s: only the server's close ends it sooner.
        const std::string output = runClient({ hello(RemoteTest::newNodeID()), refused, call }, "duvevi", "20000");
        EXPECT_LT(std::chrono::steady_clock::now() - began, 15s) << output;
        EXPECT_EQ(linesOf(output, "message ").size(), 1U) << "the server hello only: " << output;
        EXPECT_EQ(linesOf(output, "closed ").size(), 1U) << output;
        EXPECT_TRUE(m_manager->getNodes().empty());
    }
}

TEST_F(RemoteWebSocketBindingConcurrency, OneWayCallsOfABatchLeaveAsOneText)
{
    const CmUID clientID = RemoteTest::newNodeID();
    const std::string output = runClient({ hello(clientID) }, "duvevi", "1500", [&](ChildProcess& client) {
        IPtr<Remote::Node> node = waitForNode(client, clientID);
        ASSERT_TRUE(node);
        const Reference target(clientID, RemoteTest::newNodeID(), "Client Object", nullptr);
        std::vector<Remote::DispatchResult> results;
        // Batches nest: each collectCalls(true) needs its own collectCalls(false), and the texts
        // leave when the outermost one closes. Closing the inner batch after three calls sends
        // nothing, so the fourth joins them and the fifth travels alone.
        std::thread caller([&] {
            node->collectCalls(true);
            node->collectCalls(true);
            for (int i = 0; i < 3; ++i)
                results.push_back(node->invoke(target, *clientCall(0)));
            node->collectCalls(false);
            results.push_back(node->invoke(target, *clientCall(0))); // still in the outer batch
            node->collectCalls(false);
            // No batch open: at once.
            results.push_back(node->invoke(target, *clientCall(0)));
        });
        // The test's thread blocks here without running the main loop, so one-way calls must not
        // need the main thread in order to leave. The results need no lock because they are read
        // after the join.
        caller.join();
        EXPECT_EQ(results, std::vector<Remote::DispatchResult>(5, Remote::kDispatchOk));
    });
    const std::vector<std::string> messages = linesOf(output, "message ");
    // The server's hello, the batch of calls 1 to 4 under "RCs", and call 5 under "RC".
    ASSERT_EQ(messages.size(), 3U) << output;
    EXPECT_EQ(messages[1].rfind(R"({"RCs":[{"Mid":1,)", 0), 0U) << messages[1];
    for (const char* mid : { R"("Mid":2,)", R"("Mid":3,)", R"("Mid":4,)" })
        EXPECT_NE(messages[1].find(mid), std::string::npos) << messages[1];
    EXPECT_EQ(messages[2].rfind(R"({"RC":{"Mid":5,)", 0), 0U) << messages[2];
}

TEST_F(RemoteWebSocketBindingConcurrency, SecondHelloOfAnIdReplacesTheOlderNode)
{
    const CmUID clientID = RemoteTest::newNodeID();
    // Longer than the 10 s that the wait below allows, so a time-out cannot be what ends the older
    // node's call.
    m_manager->setCallTimeout(20000);
    Remote::DispatchResult result = Remote::kDispatchOk;
    IPtr<Remote::Node> older;
    IPtr<Remote::Node> newer;
    const auto began = std::chrono::steady_clock::now();
    const std::string output = runClient({ hello(clientID) }, "duvevi", "4000", [&](ChildProcess& client) {
        older = waitForNode(client, clientID);
        ASSERT_TRUE(older);
        std::atomic<bool> done { false };
        std::thread caller([&] {
            result = older->invoke(Reference(clientID, RemoteTest::newNodeID(), "Client Object", nullptr),
                *clientCall(DispatchMessage::kReplyWanted));
            done = true;
        });
        ChildProcess second({ "env", "WS_STAY_MS=1000", "node", kPeers + "/node/remote-client.js", m_url,
            hello(clientID, "Second Tab") });
        EXPECT_TRUE(runMainThreadUntil([&] {
            static_cast<void>(second.output());
            newer = m_manager->findNode(clientID);
            // The lookup may still give the older node, or none at all, while the two are
            // exchanged. The wait therefore asks for a node that differs from the older one, and
            // also for the blocked call to have returned.
            return newer && newer != older && done.load();
        })) << second.output();
        caller.join();
        EXPECT_EQ(second.waitForExit(10s), 0) << second.output();
    });
    EXPECT_EQ(result, Remote::kDispatchFailed) << "the older node's waiting call ended";
    ASSERT_TRUE(newer);
    EXPECT_NE(newer, older);
    EXPECT_EQ(newer->getName(), "Second Tab");
    EXPECT_TRUE(older->isDisconnected());
    // The older connection stayed open until its client closed it.
    EXPECT_GE(std::chrono::steady_clock::now() - began, 4s) << output;
    // Code 1000 together with the 4 s shows that the first client closed by itself at the end of
    // its stay. Replacing the node ends its calls but leaves its socket open.
    EXPECT_EQ(linesOf(output, "closed "), std::vector<std::string> { "1000" }) << output;
}

TEST_F(RemoteWebSocketBindingConcurrency, StopClosesEveryClientAndRemovesItsNode)
{
    const CmUID clientID = RemoteTest::newNodeID();
    const auto began = std::chrono::steady_clock::now();
    const std::string output = runClient({ hello(clientID) }, "duvevi", "20000", [&](ChildProcess& client) {
        IPtr<Remote::Node> node = waitForNode(client, clientID);
        ASSERT_TRUE(node);
        // The node must be gone as soon as stop returns: the next two checks run without another
        // main-thread pass. The client would stay 20 s, so ending within 15 s shows that the
        // server closed it.
        m_binding->stop();
        EXPECT_FALSE(m_manager->findNode(clientID));
        EXPECT_TRUE(node->isDisconnected());
    });
    EXPECT_LT(std::chrono::steady_clock::now() - began, 15s) << output;
    EXPECT_EQ(linesOf(output, "closed ").size(), 1U) << output;
}

TEST_F(RemoteWebSocketBindingConcurrency, BatchWithAMainThreadCallRunsThereInOrderWithTheConnectionAsSender)
{
    auto recorder = makeObject<WebSocketTest::Recorder>();
    // The object must be published before the client starts, because the batch addresses it by its
    // ID.
    ASSERT_TRUE(recorder->publish());
    const FUID objectID = recorder->getReference().getObjectID();
    using WebSocketTest::Recorder;
    // "S" names another node: the sender is the connection's node all the same.
    const std::string batch = R"({"RCs":[{"RC":)"
        + WebSocketTest::callJson("1", m_localID, objectID, Recorder::kEcho, 1, "[1]") + R"(},{"RC":)"
        + WebSocketTest::callJson("2", m_localID, objectID, Recorder::kOnMainThread, 1, "[2]") + R"(},{"RC":)"
        + WebSocketTest::callJson("3", m_localID, objectID, Recorder::kEcho, 1, "[3]") + "}]}";
    const CmUID clientID = RemoteTest::newNodeID();
    // The second call has to run on the main thread, which is this one; it gets its turn in the
    // loop that waits for the client to end.
    const std::string output = runClient({ hello(clientID), batch }, "duvevi", "1000");
    const std::vector<std::string> messages = linesOf(output, "message ");
    ASSERT_EQ(messages.size(), 2U) << output;
    // The replies leave as one text in the order of the calls, although the middle one ran on
    // another thread. The echo method returns its argument plus 1000, so 1 gives 1001 and 3 gives
    // 1003, while the main-thread method returns 33.
    EXPECT_EQ(messages[1],
        R"({"RPs":[{"ReturnValue":1001,"Mid":1},{"ReturnValue":33,"Mid":2},{"ReturnValue":1003,"Mid":3}]})");
    EXPECT_EQ(recorder->firstArguments(), (std::vector<std::int64_t> { 1, 2, 3 }));
    EXPECT_EQ(recorder->senders(), std::vector<CmUID>(3, clientID));
}

TEST_F(RemoteWebSocketBindingConcurrency, ClientsReplyAnswersTheWaitingCall)
{
    m_answer = "42";
    m_manager->setCallTimeout(20000);
    const CmUID clientID = RemoteTest::newNodeID();
    std::vector<Remote::DispatchResult> results;
    std::vector<std::int64_t> values;
    const std::string output = runClient({ hello(clientID) }, "duvevi", "1500", [&](ChildProcess& client) {
        IPtr<Remote::Node> node = waitForNode(client, clientID);
        ASSERT_TRUE(node);
        const Reference target(clientID, RemoteTest::newNodeID(), "Client Object", nullptr);
        // Several threads at once: each reply finds its own call.
        std::vector<std::thread> callers;
        // Guards the two result vectors, which all four callers append to. Each caller has its own
        // message, so the return value can be read from it without sharing.
        std::mutex lock;
        for (int i = 0; i < 4; ++i)
            callers.emplace_back([&] {
                IPtr<DispatchMessage> message = clientCall(DispatchMessage::kReplyWanted);
                const Remote::DispatchResult result = node->invoke(target, *message);
                std::lock_guard locked(lock);
                results.push_back(result);
                values.push_back(message->getReturnValue().getInt());
            });
        // The main thread is not running during these joins, so a reply has to reach its waiting
        // call without it. Otherwise the calls would last until the 20 s time-out and fail.
        for (std::thread& caller : callers)
            caller.join();
    });
    EXPECT_EQ(results, std::vector<Remote::DispatchResult>(4, Remote::kDispatchOk)) << output;
    EXPECT_EQ(values, std::vector<std::int64_t>(4, 42));
    // A reply that no call waits for closes the connection, as
    // RefusedTextsCloseTheConnectionAndRemoveTheNode shows. The client's own normal close
    // therefore means that each reply found a waiting call.
    EXPECT_EQ(linesOf(output, "closed "), std::vector<std::string> { "1000" }) << "no reply was refused: " << output;
}

// Headless Chromium as the web client (tests/peers/node/chromium-websocket.js): a browser writes an
// offer of two protocols as "chat, duvevi", and takes the connection only when the 101 names one it
// offered.
TEST_F(RemoteWebSocketBindingConcurrency, BrowserOffersOpenOnlyWithDuvevi)
{
    if (!chromiumInstalled())
        GTEST_SKIP() << "headless Chromium is not installed (scripts/setup.sh installs it)";
    struct Case {
        const char* offer; // the page's protocol list, comma-separated
        const char* header; // what the browser sends
        bool taken;
    };
    for (const Case& test : { Case { "duvevi", "duvevi", true }, Case { "chat,duvevi", "chat, duvevi", true },
             Case { "DUVEVI", "DUVEVI", false }, Case { "xduvevi", "xduvevi", false } }) {
        SCOPED_TRACE(test.offer);
        const CmUID clientID = RemoteTest::newNodeID();
        IPtr<Remote::Node> seen;
        const std::string output = runPeer(
            { "node", kPeers + "/node/chromium-websocket.js", "/usr/bin/chromium", m_url, test.offer,
                hello(clientID, "Browser") },
            [&](ChildProcess& client) {
                // The node lives from the hello to the page's close.
                static_cast<void>(runMainThreadUntil(
                    [&] {
                        static_cast<void>(client.output());
                        seen = m_manager->findNode(clientID);
                        // A refused page never gets a node, so its exit ends the wait too; without
                        // this, each refused case would last the full 60 s.
                        return bool(seen) || client.waitForExit(0ms) != -1;
                    },
                    60s));
            },
            90s);
        const std::vector<std::string> lines = allLines(output);
        // Checked before the lines are indexed: a browser that failed to start may print less, and
        // the test should then show its output.
        ASSERT_GE(lines.size(), 2U) << output;
        EXPECT_EQ(lines[0], std::string("offer ") + test.header);
        if (test.taken) {
            const std::string serverHello = R"({"uid":")" + textOf(m_localID) + R"(","name":"Test App @ testhost"})";
            // The whole output is compared, so an extra message or a different close code fails as
            // well. The first line is taken from the output itself because it was checked just
            // above.
            EXPECT_EQ(lines,
                (std::vector<std::string> {
                    lines[0], "answer 101 duvevi", "protocol duvevi", "message " + serverHello, "closed 1000" }));
            ASSERT_TRUE(seen) << output;
            EXPECT_EQ(seen->getName(), "Browser");
        } else {
            // The server closes at once, before any hello (the page's own close after 3 s is 4000).
            EXPECT_TRUE(linesOf(output, "message ").empty()) << output;
            EXPECT_EQ(linesOf(output, "closed ").size(), 1U) << output;
            EXPECT_EQ(linesOf(output, "closed 4000").size(), 0U) << output;
            EXPECT_FALSE(seen);
        }
        EXPECT_TRUE(m_manager->getNodes().empty());
    }
}

// wsclient's calls and the objects it serves, both ways over one connection.
TEST_F(RemoteWebSocketBindingConcurrency, WsclientCallsTheServerAndAnswersCallsOnItsObjects)
{
    auto recorder = makeObject<WebSocketTest::Recorder>();
    ASSERT_TRUE(recorder->publish());
    using WebSocketTest::Recorder;
    const std::string target = textOf(recorder->getReference().getObjectID()) + "," + textOf(Recorder::kInterface);
    const CmUID clientID = RemoteTest::newNodeID();
    const CmUID served = RemoteTest::newNodeID();
    const CmUID answering = RemoteTest::newNodeID();
    // The third call goes to an object that the client does not serve and so waits out these 3 s.
    // The client's stay of 6 s is longer, which makes the time-out, not a disconnection, the end
    // of that call.
    m_manager->setCallTimeout(3000);
    struct Call {
        CmUID object;
        std::int64_t argument;
        Remote::DispatchResult result;
        std::string returned; // the return value's text
    };
    // Each result starts as the opposite of what is expected, so a call that was never made cannot
    // pass.
    std::vector<Call> calls { { served, 5, Remote::kDispatchFailed, "" }, { answering, 6, Remote::kDispatchFailed, "" },
        { RemoteTest::newNodeID(), 7, Remote::kDispatchOk, "" } };
    const std::string output = runPeer(
        wsclient({ "--stay=6000" },
            { "hello=" + textOf(clientID) + ",Tool", "serve=" + textOf(served),
                "serve=" + textOf(answering) + ",\"fixed\"", "call=server," + target + ",0,[41]",
                "post=server," + target + ",0,[42]" }),
        [&](ChildProcess& client) {
            IPtr<Remote::Node> node = waitForNode(client, clientID);
            ASSERT_TRUE(node);
            std::atomic<bool> done { false };
            std::thread caller([&] {
                for (Call& call : calls) {
                    IPtr<DispatchMessage> message = clientCall(DispatchMessage::kReplyWanted);
                    message->addArgument(makeObject<CmVariant>(call.argument).take(), false);
                    call.result = node->invoke(Reference(clientID, call.object, "Client Object", nullptr), *message);
                    // If the return value has no text form, the string stays empty and the
                    // comparison below fails.
                    String text;
                    if (message->getReturnValue().toString(text))
                        call.returned = text.text8();
                }
                done = true;
            });
            EXPECT_TRUE(runMainThreadUntil([&] { return done.load(); }, 20s));
            caller.join();
        });
    // The echo of the first argument, the value served, no answer for an object not served.
    EXPECT_EQ(calls[0].result, Remote::kDispatchOk);
    EXPECT_EQ(calls[0].returned, "5");
    EXPECT_EQ(calls[1].result, Remote::kDispatchOk);
    EXPECT_EQ(calls[1].returned, "fixed");
    EXPECT_EQ(calls[2].result, Remote::kDispatchFailed);
    const std::vector<std::string> messages = linesOf(output, "message ");
    ASSERT_GE(messages.size(), 2U) << output;
    // The client's own call to the echo method: 41 plus 1000, under the client's first call
    // number. The two directions count separately, as the server's calls 1 to 3 on the same
    // connection show.
    EXPECT_EQ(messages[1], R"({"RP":{"ReturnValue":1041,"Mid":1}})");
    EXPECT_EQ(linesOf(output, "served "), (std::vector<std::string> { "1", "2" })) << output;
    EXPECT_EQ(linesOf(output, "unserved "), std::vector<std::string> { "3" }) << output;
    // The one-way call ran without a reply.
    EXPECT_EQ(recorder->firstArguments(), (std::vector<std::int64_t> { 41, 42 }));
    EXPECT_EQ(recorder->senders(), std::vector<CmUID>(2, clientID));
}

TEST_F(RemoteWebSocketBindingConcurrency, ABatchOf1300CallsIsAnsweredInTextsOf600_600And100)
{
    auto recorder = makeObject<WebSocketTest::Recorder>();
    ASSERT_TRUE(recorder->publish());
    using WebSocketTest::Recorder;
    const std::string target = textOf(recorder->getReference().getObjectID()) + "," + textOf(Recorder::kInterface);
    const std::string output
        = runPeer(wsclient({ "--brief", "--stay=300" }, { "hello", "batch=1300,server," + target + ",0,[7]" }));
    // Replies to a large batch are split into texts of at most 600, and numbering and order run on
    // across them: 600 + 600 + 100 = 1300. The list is the complete output, so a missing or
    // additional text would show.
    EXPECT_EQ(allLines(output),
        (std::vector<std::string> {
            "protocol duvevi", "hello", "RPs 600 1-600", "RPs 600 601-1200", "RPs 100 1201-1300", "closed 1000" }));
    EXPECT_EQ(recorder->firstArguments(), std::vector<std::int64_t>(1300, 7));
}

// One client stops reading while the server sends it large one-way calls: its sends back up, the
// send bound ends its connection and removes its node, and all the while another client gets every
// call sent to it.
TEST_F(RemoteWebSocketBindingConcurrency, AClientThatStopsReadingIsClosedAfterTheBoundWhileAnotherGetsItsCalls)
{
    const CmUID stalledID = RemoteTest::newNodeID();
    const CmUID readingID = RemoteTest::newNodeID();
    // Started outside runPeer, so it lives until the test ends and the reader is the only client
    // whose exit is awaited. It pauses after its hello and would stay 30 s, longer than the test
    // waits for its node to go.
    ChildProcess stalled(wsclient(
        { "--brief", "--stay=30000", "--timeout=60000" }, { "hello=" + textOf(stalledID) + ",Stalled", "pause" }));
    // Plain integers are enough: only the calling thread changes them, and they are read after it
    // has been joined.
    int sentToReader = 0;
    int sentWhileStalled = 0;
    std::chrono::steady_clock::duration stalledFor {};
    // The reader stays connected well past the stalled client's send bound, also on a loaded
    // machine where filling the socket buffers before that bound takes seconds.
    const std::string readerOutput = runPeer(
        wsclient({ "--brief", "--stay=3000" }, { "hello=" + textOf(readingID) + ",Reader", "wait=16000" }),
        [&](ChildProcess& reader) {
            IPtr<Remote::Node> stalledNode = waitForNode(stalled, stalledID);
            IPtr<Remote::Node> readingNode = waitForNode(reader, readingID);
            ASSERT_TRUE(stalledNode && readingNode);
            // 256 KiB per call; at most 1000 calls (far more than the socket buffers hold).
            const std::string large(256 * 1024, 'x');
            std::atomic<bool> stalledDone { false };
            // Set just before the first large call, so calls to the reader are counted as sent
            // meanwhile only once the flood has begun.
            std::atomic<bool> blocked { false };
            std::chrono::steady_clock::time_point firstFailure {};
            const auto began = std::chrono::steady_clock::now();
            std::thread flooding([&] {
                // Ends at the first failed call or when the node is disconnected. The limit of
                // 1000 calls, 250 MiB in all, keeps the loop finite even if the connection never
                // backs up.
                for (int i = 0; i < 1000 && !stalledNode->isDisconnected(); ++i) {
                    IPtr<DispatchMessage> message = clientCall(0);
                    message->addArgument(makeObject<CmVariant>(large.c_str(), true).take(), false);
                    blocked = true;
                    if (stalledNode->invoke(Reference(stalledID, RemoteTest::newNodeID(), "Sink", nullptr), *message)
                        != Remote::kDispatchOk)
                        break;
                }
                // The time is stored before the flag is raised. The flag also stops the calls to
                // the reader, so it has to be set however the loop above ended.
                firstFailure = std::chrono::steady_clock::now();
                stalledDone = true;
            });
            // Small calls to the reading client meanwhile, one every 20 ms.
            std::thread calling([&] {
                while (!stalledDone.load()) {
                    if (readingNode->invoke(
                            Reference(readingID, RemoteTest::newNodeID(), "Reader Object", nullptr), *clientCall(0))
                        == Remote::kDispatchOk) {
                        ++sentToReader;
                        if (blocked.load())
                            ++sentWhileStalled;
                    }
                    std::this_thread::sleep_for(20ms);
                }
            });
            // Both are needed: the flood can end before the main thread has removed the node, and
            // the check for a disconnected node below relies on the removal.
            EXPECT_TRUE(runMainThreadUntil([&] { return stalledDone.load() && !m_manager->findNode(stalledID); }, 30s));
            flooding.join();
            calling.join();
            stalledFor = firstFailure - began;
            EXPECT_TRUE(stalledNode->isDisconnected());
            EXPECT_FALSE(readingNode->isDisconnected());
        },
        60s);
    // The send bound (5 s by default) ended the stalled connection, not the end of the flood.
    EXPECT_GE(stalledFor, 4s);
    EXPECT_LT(stalledFor, 20s);
    // One call every 20 ms makes at most about 250 in 5 s. More than 50 still passes on a slow
    // machine, but not if the stalled client's sends held up the reader's.
    EXPECT_GT(sentWhileStalled, 50) << "calls to the reader while the stalled client's sends waited";
    // Each call sent to the reader arrived (no batch open: one text each).
    std::size_t arrived = 0;
    for (const std::string& line : allLines(readerOutput))
        arrived += line.rfind("RC ", 0) == 0 ? 1 : 0;
    // Only calls that invoke reported as sent were counted, and the reader prints one "RC " line
    // for each that arrives. Equal numbers mean that none was lost or doubled.
    EXPECT_EQ(arrived, static_cast<std::size_t>(sentToReader)) << readerOutput;
    EXPECT_EQ(linesOf(readerOutput, "closed "), std::vector<std::string> { "1000" }) << readerOutput;
}
