/*
 * Drives the node manager without a network by handing it ports directly, as a binding would. An
 * opened port with a usable ID becomes a node with a factory proxy, listeners are told, and
 * closing the port or terminating the manager undoes this. The binding class name and the time-out
 * file path are static settings read when a manager is made, so a test sets them before its first
 * instance() call, or calls terminate() to have them read again.
 */
#include "remote/node/NodeManager.h"

#include "remote/bindings/HttpBinding.h"
#include "remote/bindings/ProtocolHandler.h"
#include "remote/node/LocalNode.h"
#include "tests/remote/support/RemoteTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using Remote::NodeManager;
using Remote::TextAttributes;

namespace {

// A peer's port as a binding would open it.
IPtr<Remote::ProtocolPort> portFor(const std::string& uniqueID, const char* name = "Peer")
{
    auto port = makeObject<Remote::ProtocolPort>();
    port->getAttributes().set(TextAttributes::kName, name);
    port->getAttributes().set(TextAttributes::kUniqueID, uniqueID);
    port->getAttributes().set(TextAttributes::kAddress, "127.0.0.1:45001");
    return port;
}

// Writes an ID as its 32 hexadecimal digits; the 33rd character is the closing zero.
std::string textOf(const FUID& id)
{
    char text[33] = {};
    id.toString(text);
    return text;
}

// Writes down connections as "+name" and disconnections as "-name" in the order they arrive, so
// one comparison checks names, order and the absence of repeats.
class NodeLog : public Remote::INodeListener {
public:
    void nodeConnected(Remote::Node* node) override { events.push_back("+" + node->getName()); }
    void nodeDisconnected(Remote::Node* node) override { events.push_back("-" + node->getName()); }
    std::vector<std::string> events;
};

// Every test starts with no manager, whose next start makes the bare binding (no network) and
// finds no time-out file.
class RemoteNodeManager : public testing::Test {
protected:
    void SetUp() override
    {
        // An earlier manager would keep the settings it was made with, so it has to go before new
        // ones can count.
        NodeManager::terminate();
        NodeManager::setBindingClassName("ProtocolHandler");
        NodeManager::setTimeOutFilePath((m_folder.path() / "absent.txt").c_str());
    }
    void TearDown() override
    {
        NodeManager::terminate();
        // Both settings are static and would otherwise carry over into the tests that run after
        // this one.
        NodeManager::setBindingClassName(nullptr);
        NodeManager::setTimeOutFilePath(nullptr);
    }

    // Gives each call a new file, timeout0.txt, then timeout1.txt and so on. Binary mode keeps
    // line feeds as given, and the stream is closed at the end of its statement, so the content
    // can be read once the path is returned.
    std::string writeFile(const std::string& content)
    {
        const std::string path = (m_folder.path() / ("timeout" + std::to_string(m_files++) + ".txt")).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    TestSupport::TemporaryFolder m_folder;
    int m_files = 0;
};

} // namespace

TEST_F(RemoteNodeManager, TimeOutFileGivesTheFirstPositiveNumberOfItsFirstLine)
{
    // Without a file, or without a path at all, the time-out is 15000 ms. The same value stands in
    // below whenever no positive number is found.
    EXPECT_EQ(NodeManager::readTimeOutFile((m_folder.path() / "absent.txt").c_str()), 15000);
    EXPECT_EQ(NodeManager::readTimeOutFile(nullptr), 15000);
    // Text before the number is skipped, so "ab 250" gives 250, and text after it is ignored, as
    // in "1200 ms". The sign counts: "-5" is not read as 5 but falls back to 15000.
    const struct {
        const char* content;
        std::int32_t timeoutMs;
    } cases[] = {
        { "ab 250", 250 }, { "250", 250 }, { "\t 1200 ms\n", 1200 }, { "0", 15000 }, { "-5", 15000 }, { "", 15000 },
        { "no number", 15000 }, { "\n250", 15000 }, // only the first line counts
        { "99999999999", 15000 }, // beyond 32 bits: no number
        { "2147483647", 2147483647 }, // the largest there is
    };
    for (const auto& entry : cases)
        EXPECT_EQ(NodeManager::readTimeOutFile(writeFile(entry.content).c_str()), entry.timeoutMs)
            << "\"" << entry.content << "\"";
}

TEST_F(RemoteNodeManager, NewManagerReadsTheTimeOutFileOnce)
{
    const std::string path = writeFile("ab 250");
    NodeManager::setTimeOutFilePath(path.c_str());
    ASSERT_NE(NodeManager::instance(), nullptr);
    EXPECT_EQ(NodeManager::instance()->getCallTimeout(), 250);
    // The file now says 900, yet the running manager keeps 250. Only the manager made after
    // terminate() reads 900.
    std::ofstream(path, std::ios::binary) << "900";
    EXPECT_EQ(NodeManager::instance()->getCallTimeout(), 250) << "read when the manager was made";
    NodeManager::terminate();
    EXPECT_EQ(NodeManager::instance()->getCallTimeout(), 900);
}

TEST_F(RemoteNodeManager, BindingIsMadeByClassNameAndStartedWithTheNodesAttributes)
{
    // The name is set before the manager exists, because the attributes are expected to carry it
    // as soon as the manager is made.
    Remote::LocalNode::instance()->setName("Studio A");
    NodeManager* manager = NodeManager::instance();
    ASSERT_NE(manager, nullptr);
    // This reference keeps the binding alive beyond terminate(), so its cleared listener can still
    // be checked.
    IPtr<Remote::ProtocolHandler> binding = manager->getBinding();
    ASSERT_TRUE(binding);
    EXPECT_STREQ(binding->getClassName(), "ProtocolHandler");
    EXPECT_EQ(binding->getListener(), static_cast<Remote::IProtocolListener*>(manager));
    EXPECT_EQ(manager->getAttributes().get(TextAttributes::kName), "Studio A");
    EXPECT_EQ(
        manager->getAttributes().get(TextAttributes::kUniqueID), textOf(Remote::LocalNode::instance()->getNodeID()));
    NodeManager::terminate();
    EXPECT_EQ(binding->getListener(), nullptr) << "stopped at terminate";
}

TEST_F(RemoteNodeManager, UnknownBindingClassLeavesTheManagerWithoutBinding)
{
    NodeManager::setBindingClassName("NoSuchBinding");
    // A binding that cannot be made does not stop the manager from being made; callers have to
    // expect an empty getBinding().
    ASSERT_NE(NodeManager::instance(), nullptr);
    EXPECT_FALSE(NodeManager::instance()->getBinding());
}

TEST_F(RemoteNodeManager, ProtocolHandlerCreateMakesOnlyBindings)
{
    // Without a name the choice falls on HttpBinding. An unknown name gives no such fallback but
    // an empty result.
    EXPECT_STREQ(Remote::ProtocolHandler::create(nullptr)->getClassName(), "HttpBinding");
    EXPECT_STREQ(Remote::ProtocolHandler::create("")->getClassName(), "HttpBinding");
    EXPECT_STREQ(Remote::ProtocolHandler::create("HttpBinding")->getClassName(), "HttpBinding");
    EXPECT_STREQ(Remote::ProtocolHandler::create("NetworkProtocolHandler")->getClassName(), "NetworkProtocolHandler");
    EXPECT_FALSE(Remote::ProtocolHandler::create("CmUID")) << "a registered class that is no binding";
    EXPECT_FALSE(Remote::ProtocolHandler::create("NoSuchClass"));
    auto never = makeObject<Remote::ProtocolHandler>();
    // Stopping a handler that was not started is allowed and leaves it without a listener.
    never->stop();
    EXPECT_EQ(never->getListener(), nullptr);
    EXPECT_EQ(never->startStreamServer(nullptr), 3);
}

TEST_F(RemoteNodeManager, PortsWithUnusableNodeIDsMakeNoNode)
{
    NodeManager* manager = NodeManager::instance();
    NodeLog log;
    manager->addNodeListener(&log);
    const std::string local = textOf(Remote::LocalNode::instance()->getNodeID());
    // The 31 and 33 digits are one short of and one over a full ID. The last entry is the local
    // node's own ID, which must not make a node for itself.
    for (const std::string& id : { std::string(), std::string(32, '0'), std::string("not an id"), std::string(31, 'A'),
             std::string(33, 'A'), local })
        manager->portOpened(portFor(id).get());
    EXPECT_TRUE(manager->getNodes().empty());
    EXPECT_TRUE(log.events.empty());

    const CmUID peer = RemoteTest::newNodeID();
    // The same manager then accepts a proper ID, which shows that the refused ports left nothing
    // behind that blocks later ones.
    manager->portOpened(portFor(textOf(peer), "Peer B").get());
    ASSERT_EQ(manager->getNodes().size(), 1u);
    IPtr<Remote::Node> node = manager->findNode(peer);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getName(), "Peer B");
    EXPECT_EQ(node->getAddress(), "127.0.0.1:45001");
    EXPECT_EQ(log.events, std::vector<std::string> { "+Peer B" });
    EXPECT_TRUE(node->getFactory()) << "the peer's factory proxy was made";
    EXPECT_EQ(Remote::findConnectedNode(peer), node) << "proxies find the node through the directory";
    manager->removeNodeListener(&log);
}

TEST_F(RemoteNodeManager, ClosingAPortRemovesItsNodeOnceAndWithdrawsItsObjects)
{
    NodeManager* manager = NodeManager::instance();
    NodeLog log;
    manager->addNodeListener(&log);
    const CmUID peer = RemoteTest::newNodeID();
    IPtr<Remote::ProtocolPort> port = portFor(textOf(peer));
    manager->portOpened(port.get());
    // This reference keeps the node alive after its removal, so its flag and its port can be
    // looked at afterwards.
    IPtr<Remote::Node> node = manager->findNode(peer);
    ASSERT_TRUE(node);
    IPtr<Remote::Object> factoryProxy(castObject<Remote::Object>(node->getFactory()));
    ASSERT_TRUE(factoryProxy);
    EXPECT_TRUE(Remote::LocalNode::instance()->contains(factoryProxy.get()));

    manager->portClosed(port.get());
    // Closing the port has already removed the node, so removing it again gives false. The log
    // must still show a single "-Peer" after the second portClosed() below.
    EXPECT_FALSE(manager->removeNode(node.get())) << "a second removal";
    manager->portClosed(port.get());
    EXPECT_EQ(log.events, (std::vector<std::string> { "+Peer", "-Peer" }));
    EXPECT_TRUE(node->isDisconnected());
    EXPECT_FALSE(node->getPort());
    EXPECT_FALSE(manager->findNode(peer));
    // The manager withdraws the factory proxy too, which LocalNode::removeObjectsOfNode leaves to
    // its caller.
    EXPECT_FALSE(Remote::LocalNode::instance()->contains(factoryProxy.get()));
    manager->removeNodeListener(&log);
}

TEST_F(RemoteNodeManager, DisconnectedNodeIsNotFound)
{
    NodeManager* manager = NodeManager::instance();
    const CmUID peer = RemoteTest::newNodeID();
    manager->portOpened(portFor(textOf(peer)).get());
    IPtr<Remote::Node> node = manager->findNode(peer);
    ASSERT_TRUE(node);
    // Sets the flag alone, without a removal. The lookup skips such a node at once, while the list
    // keeps it until it is removed.
    node->setFlag(Remote::Node::kDisconnected, true);
    EXPECT_FALSE(manager->findNode(peer));
    EXPECT_EQ(manager->getNodes().size(), 1u) << "still listed";
}

TEST_F(RemoteNodeManager, TerminateTellsOfEveryNodeAndLaterPortsMakeNone)
{
    // terminate() gives up the manager, so the test needs a reference of its own to go on asking
    // it.
    IPtr<NodeManager> manager(NodeManager::instance());
    NodeLog log;
    manager->addNodeListener(&log);
    manager->portOpened(portFor(textOf(RemoteTest::newNodeID()), "One").get());
    manager->portOpened(portFor(textOf(RemoteTest::newNodeID()), "Two").get());
    NodeManager::terminate();
    // Nodes are reported as gone in the order in which they came.
    EXPECT_EQ(log.events, (std::vector<std::string> { "+One", "+Two", "-One", "-Two" }));
    EXPECT_TRUE(manager->isShutDown());
    const CmUID late = RemoteTest::newNodeID();
    // After the shutdown a port that opens late is ignored, so no node appears that nobody would
    // remove.
    manager->portOpened(portFor(textOf(late)).get());
    EXPECT_TRUE(manager->getNodes().empty());
    EXPECT_FALSE(manager->findNode(late));
    // current() reports the absence of a manager, whereas instance() would make a new one.
    EXPECT_EQ(NodeManager::current(), nullptr);
}

// Queued calls run on the node's call thread.
using RemoteNodeManagerConcurrency = RemoteNodeManager;

TEST_F(RemoteNodeManagerConcurrency, CallToANodeWithoutPortFindsNoObject)
{
    auto node = makeObject<Remote::Node>();
    node->setNodeID(RemoteTest::newNodeID());
    // First the call is made directly, then again with queuing on. Both ways must give the same
    // result for a node that has no port.
    node->setQueuesCalls(false);
    Remote::DispatchMessage message;
    const Remote::Reference target(node->getNodeID(), CmUID(1, 2, 3, 4), "x", nullptr);
    EXPECT_EQ(node->invoke(target, message), Remote::kDispatchNoObject);
    node->setQueuesCalls(true);
    EXPECT_EQ(node->invoke(target, message), Remote::kDispatchNoObject) << "through the call thread";
}
