#include "remote/bindings/WebSocketBinding.h"

#include "net/discovery/NNetworkServiceDescription.h"
#include "net/http/MultiThreadedServer.h"
#include "objects/CmUID.h"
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

const std::string kPeers = PEERS_PATH;

std::string textOf(const FUID& id)
{
    char text[33] = {};
    id.toString(text);
    return text;
}

bool runMainThreadUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        Services::runMainThreadPass();
        Platform::MainRunLoop::instance().runFor(std::chrono::milliseconds(10));
    }
    return condition();
}

bool nodeWsInstalled()
{
    int status = -1;
    static_cast<void>(
        ChildProcess::run({ "node", "-e", "require('" + kPeers + "/node/node_modules/ws')" }, 30s, &status));
    return status == 0;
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
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line.substr(prefix.size()));
        begin = end + 1;
    }
    return lines;
}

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
    void SetUp() override
    {
        if (!nodeWsInstalled())
            GTEST_SKIP() << "Node's ws is not installed (scripts/setup.sh installs it)";
        NodeManager::terminate();
        NodeManager::setBindingClassName("WebSocketBinding");
        NodeManager::setTimeOutFilePath("/nonexistent/rot_timeout.txt");
        Remote::DefaultMainThreadDetector::setMainThread();
        m_isolated = std::make_unique<NetTestSupport::IsolatedServers>();
        m_isolated->dnsSd().setHostName("127.0.0.1");
        Remote::LocalNode::instance()->setName("Test App @ testhost");
        m_manager = NodeManager::instance();
        ASSERT_NE(m_manager, nullptr);
        m_binding = IPtr<WebSocketBinding>(castObject<WebSocketBinding>(m_manager->getBinding().get()));
        ASSERT_TRUE(m_binding) << "the manager made the WebSocket binding by its class name";
        ASSERT_TRUE(runMainThreadUntil([&] { return serverPort() != 0; })) << "the server is up";
        Services::runMainThreadPass();
        m_localID = Remote::LocalNode::instance()->getNodeID();
        m_url = "ws://127.0.0.1:" + std::to_string(serverPort()) + "/";
    }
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
        IPtr<HTTP::MultiThreadedServer> server = m_binding ? m_binding->getServer() : nullptr;
        return server ? server->getDescription().getPort() : 0;
    }

    // A web client sending the texts (see remote-client.js), with the main thread running until
    // it ended: its output.
    std::string runClient(const std::vector<std::string>& texts, const std::string& protocols = "duvevi",
        const std::string& stayMs = "300", const std::function<void(ChildProcess&)>& meanwhile = nullptr)
    {
        std::vector<std::string> command { "env", "WS_PROTOCOLS=" + protocols, "WS_STAY_MS=" + stayMs };
        if (!m_answer.empty())
            command.push_back("WS_ANSWER=" + m_answer);
        command.insert(command.end(), { "node", kPeers + "/node/remote-client.js", m_url });
        command.insert(command.end(), texts.begin(), texts.end());
        ChildProcess client(command);
        EXPECT_TRUE(client.isStarted());
        if (meanwhile)
            meanwhile(client);
        int status = -1;
        EXPECT_TRUE(runMainThreadUntil(
            [&] {
                status = client.waitForExit(0ms);
                return status != -1;
            },
            40s))
            << client.output();
        // The closed connection's node goes on the main thread.
        static_cast<void>(runMainThreadUntil([&] { return m_manager->getNodes().empty(); }, 2s));
        return client.output();
    }

    // Runs the main thread until the client's node is in the manager: the node.
    IPtr<Remote::Node> waitForNode(ChildProcess& client, const FUID& id)
    {
        IPtr<Remote::Node> node;
        EXPECT_TRUE(runMainThreadUntil([&] {
            static_cast<void>(client.output());
            node = m_manager->findNode(id);
            return bool(node);
        })) << client.output();
        return node;
    }

    [[nodiscard]] std::string hello(const FUID& id, const char* name = "Web Client") const
    {
        return textOf(id) + "\n" + name;
    }

    std::unique_ptr<NetTestSupport::IsolatedServers> m_isolated;
    NodeManager* m_manager = nullptr;
    IPtr<WebSocketBinding> m_binding;
    CmUID m_localID;
    std::string m_url;
    // What the client answers to calls; empty: it answers none.
    std::string m_answer;
};

} // namespace

TEST_F(RemoteWebSocketBindingConcurrency, ServerHelloNamesTheNodeAndItsDnsSdUid)
{
    const char* uid
        = m_binding->getServer()->getDescription().getTextRecordValueForKey(Remote::HttpBinding::kUniqueIDKey);
    ASSERT_NE(uid, nullptr);
    EXPECT_STREQ(
        m_binding->getServer()->getDescription().getTextRecordValueForKey(WebSocketBinding::kWebSocketSupportKey),
        "true");
    const CmUID clientID = RemoteTest::newNodeID();
    IPtr<Remote::Node> seen;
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
    for (const Case& test : { Case { "duvevi", true }, Case { "chat,duvevi", true }, Case { "DUVEVI", false },
             Case { "xduvevi", false } }) {
        SCOPED_TRACE(test.offer);
        const std::string output = runClient({ hello(RemoteTest::newNodeID()) }, test.offer);
        const std::vector<std::string> messages = linesOf(output, "message ");
        if (test.taken) {
            EXPECT_EQ(linesOf(output, "protocol "), std::vector<std::string> { "duvevi" });
            EXPECT_EQ(messages.size(), 1U) << output;
        } else {
            EXPECT_TRUE(messages.empty()) << output;
            EXPECT_EQ(linesOf(output, "closed ").size(), 1U) << output;
        }
    }
}

TEST_F(RemoteWebSocketBindingConcurrency, BadHellosCloseWithoutANode)
{
    const std::string valid = textOf(RemoteTest::newNodeID());
    for (const std::string& bad : { valid.substr(0, 31) + "\nWeb Client", std::string(32, '0') + "\nWeb Client",
             textOf(m_localID) + "\nWeb Client", valid + "\nWeb Client\nthird", valid }) {
        SCOPED_TRACE(bad);
        const std::string output = runClient({ bad }, "duvevi", "3000");
        EXPECT_TRUE(linesOf(output, "message ").empty()) << output;
        EXPECT_EQ(linesOf(output, "closed ").size(), 1U) << output;
        EXPECT_TRUE(m_manager->getNodes().empty());
    }
}

TEST_F(RemoteWebSocketBindingConcurrency, GetClassesIsAnswered)
{
    const std::string call = R"({"RC":{"Mid":5,"S":")" + textOf(RemoteTest::newNodeID()) + R"(","Ref":{"nodeID":")"
        + textOf(m_localID) + R"(","objectID":")" + textOf(CmUID(Remote::RemoteFactory::kObjectID))
        + R"("},"Message":{"iid":")" + textOf(Remote::IRemoteFactory::iid) + R"(","dispatchID":0,"flags":1}}})";
    const std::string output = runClient({ hello(RemoteTest::newNodeID()), call });
    const std::vector<std::string> messages = linesOf(output, "message ");
    ASSERT_EQ(messages.size(), 2U) << output;
    // The class IDs the factory makes, not the answer for an unknown target ({"ReturnValue":0}).
    EXPECT_EQ(messages[1].rfind(R"({"RP":{"ReturnValue":[{"GUID":")", 0), 0U) << messages[1];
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
        EXPECT_EQ(messages[1].rfind(R"({"RC":{"Mid":1,)", 0), 0U) << "the first call of the node: " << messages[1];
    }
}

TEST_F(RemoteWebSocketBindingConcurrency, RefusedTextsCloseTheConnectionAndRemoveTheNode)
{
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
        caller.join();
        EXPECT_EQ(results, std::vector<Remote::DispatchResult>(5, Remote::kDispatchOk));
    });
    const std::vector<std::string> messages = linesOf(output, "message ");
    ASSERT_EQ(messages.size(), 3U) << output;
    EXPECT_EQ(messages[1].rfind(R"({"RCs":[{"Mid":1,)", 0), 0U) << messages[1];
    for (const char* mid : { R"("Mid":2,)", R"("Mid":3,)", R"("Mid":4,)" })
        EXPECT_NE(messages[1].find(mid), std::string::npos) << messages[1];
    EXPECT_EQ(messages[2].rfind(R"({"RC":{"Mid":5,)", 0), 0U) << messages[2];
}

TEST_F(RemoteWebSocketBindingConcurrency, SecondHelloOfAnIdReplacesTheOlderNode)
{
    const CmUID clientID = RemoteTest::newNodeID();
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
    EXPECT_EQ(linesOf(output, "closed "), std::vector<std::string> { "1000" }) << output;
}

TEST_F(RemoteWebSocketBindingConcurrency, StopClosesEveryClientAndRemovesItsNode)
{
    const CmUID clientID = RemoteTest::newNodeID();
    const auto began = std::chrono::steady_clock::now();
    const std::string output = runClient({ hello(clientID) }, "duvevi", "20000", [&](ChildProcess& client) {
        IPtr<Remote::Node> node = waitForNode(client, clientID);
        ASSERT_TRUE(node);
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
    ASSERT_TRUE(recorder->publish());
    const FUID objectID = recorder->getReference().getObjectID();
    using WebSocketTest::Recorder;
    // "S" names another node: the sender is the connection's node all the same.
    const std::string batch = R"({"RCs":[{"RC":)"
        + WebSocketTest::callJson("1", m_localID, objectID, Recorder::kEcho, 1, "[1]") + R"(},{"RC":)"
        + WebSocketTest::callJson("2", m_localID, objectID, Recorder::kOnMainThread, 1, "[2]") + R"(},{"RC":)"
        + WebSocketTest::callJson("3", m_localID, objectID, Recorder::kEcho, 1, "[3]") + "}]}";
    const CmUID clientID = RemoteTest::newNodeID();
    const std::string output = runClient({ hello(clientID), batch }, "duvevi", "1000");
    const std::vector<std::string> messages = linesOf(output, "message ");
    ASSERT_EQ(messages.size(), 2U) << output;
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
        std::mutex lock;
        for (int i = 0; i < 4; ++i)
            callers.emplace_back([&] {
                IPtr<DispatchMessage> message = clientCall(DispatchMessage::kReplyWanted);
                const Remote::DispatchResult result = node->invoke(target, *message);
                std::lock_guard locked(lock);
                results.push_back(result);
                values.push_back(message->getReturnValue().getInt());
            });
        for (std::thread& caller : callers)
            caller.join();
    });
    EXPECT_EQ(results, std::vector<Remote::DispatchResult>(4, Remote::kDispatchOk)) << output;
    EXPECT_EQ(values, std::vector<std::int64_t>(4, 42));
    EXPECT_EQ(linesOf(output, "closed "), std::vector<std::string> { "1000" }) << "no reply was refused: " << output;
}
