/*
 * Sends a peer node's calls to a published value over a real HTTP connection, then checks both the
 * HTTP status and what the host value was asked to do. The fixture brings up the node manager, its
 * HTTP binding and a peer, in that order, since a call record names the peer as sender and the
 * adapter as target. Each call is written as a binary record, posted through a raw socket client
 * and answered by this process's own server. The test then compares the response head with the
 * host value's log, and decodes the reply record when one was asked for.
 */
#include "plugin/values/IValue2Impl.h"

#include "core/base/OneTimeProcedure.h"
#include "files/streams/FMemoryStream.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "net/http/MultiThreadedServer.h"
#include "platform/MainRunLoop.h"
#include "remote/binary/BinaryCallRecord.h"
#include "remote/bindings/HttpBinding.h"
#include "remote/calls/RemoteCallManager.h"
#include "remote/node/NodeManager.h"
#include "services/MainThreadPass.h"
#include "services/ServicesLibrary.h"
#include "tests/files/StreamTestSupport.h"
#include "tests/net/support/IsolatedServers.h"
#include "tests/net/support/RawClient.h"
#include "tests/plugin/values/ValueTestSupport.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace ValueTest;
using PluginTest::FakeHostValue;
using Remote::DispatchMessage;
using Remote::HttpBinding;
using Remote::NodeManager;

// The condition is asked once more on return, so one that comes true during the last pass still
// counts. It must therefore bear being called repeatedly.
bool runMainThreadUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        // The waiting thread does the main-thread work itself; merely sleeping here would hold up
        // whatever needs that thread until the deadline.
        Services::runMainThreadPass();
        Platform::MainRunLoop::instance().runFor(10ms);
    }
    return condition();
}

std::string textOf(const FUID& id)
{
    // Room for the 32 hexadecimal digits of an ID and the closing zero.
    char text[33] = {};
    id.toString(text);
    return text;
}

// The value of the response head's Content-Length (the name in any case); 0 when absent.
std::size_t contentLengthOf(const std::string& head)
{
    // Only the search uses the lowered copy. Lowering keeps every character's position, so an
    // offset found in it also holds in the original head.
    std::string lower = head;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The leading line break ties the name to the start of a header line, so a longer name that
    // merely ends in it does not match.
    const std::string key = "\r\ncontent-length:";
    const std::size_t at = lower.find(key);
    // The key is 17 characters long, so for "\r\nContent-Length: 12\r\n" the number is read from "
    // 12\r\n": stoul skips the space and stops at the line break, giving 12. A header without
    // digits makes it throw.
    return at == std::string::npos ? 0 : std::stoul(head.substr(at + key.size()));
}

// This process as a node with the HTTP binding (its server on loopback, published through an
// in-process DNS-SD), a connected peer node at 127.0.0.1 and a value adapter of a host value:
// calls reach the value as another node's binary calls do, by HTTP POST "RemoteCall".
class ValueHttpCallConcurrency : public ValueFixture {
protected:
    void SetUp() override
    {
        ValueFixture::SetUp();
        // The module's init procedures, as the plug-in's first device runs them: the network
        // becomes ready.
        Services::registerLibrary();
        ASSERT_TRUE(runInitProcedures(100));
        // Ends any manager left from before, so that the settings below are in place when
        // instance() is called.
        NodeManager::terminate();
        NodeManager::setBindingClassName(nullptr);
        NodeManager::setTimeOutFilePath("/nonexistent/rot_timeout.txt");
        Remote::DefaultMainThreadDetector::setMainThread();
        // Must precede the use of the manager, whose server and service discovery are to run on
        // these isolated ones.
        m_isolated = std::make_unique<NetTestSupport::IsolatedServers>();
        m_isolated->dnsSd().setHostName("127.0.0.1");
        Remote::LocalNode::instance()->setName("Value Test Node");
        NodeManager* manager = NodeManager::instance();
        ASSERT_NE(manager, nullptr);
        // The cast yields null for a binding of another class, which the next assertion catches.
        m_binding = IPtr<HttpBinding>(castObject<HttpBinding>(manager->getBinding().get()));
        ASSERT_TRUE(m_binding);
        ASSERT_TRUE(runMainThreadUntil([&] { return serverPort() != 0; })) << "the server is up";
        Services::runMainThreadPass();
        m_peer = RemoteTest::newNodeID();
        // The text record carries the peer's ID, and under that ID the manager must find the node
        // afterwards.
        auto service = makeObject<NNetworkServiceDescription>("Peer", HttpBinding::kServiceType, "tcp", "local.");
        static_cast<void>(service->setHost("127.0.0.1"));
        static_cast<void>(service->setPort(1));
        static_cast<void>(service->setTextRecord(HttpBinding::kProtocolVersionKey, HttpBinding::kProtocolVersion));
        static_cast<void>(service->setTextRecord(HttpBinding::kUniqueIDKey, textOf(m_peer).c_str()));
        m_binding->serviceFound(service.get());
        ASSERT_TRUE(manager->findNode(m_peer));
        m_adapter = adapterOf(FakeHostValue::Kind::Full, &m_value);
    }
    // References to the adapter and the binding go first, then the manager ends, and only then the
    // isolated servers it worked with. The base fixture comes last because it deletes the local
    // node.
    void TearDown() override
    {
        m_adapter = nullptr;
        m_binding = nullptr;
        NodeManager::terminate();
        Services::runMainThreadPass();
        m_isolated.reset();
        NodeManager::setTimeOutFilePath(nullptr);
        Remote::DefaultMainThreadDetector::clearMainThread();
        static_cast<void>(runTermProcedures()); // always true
        ValueFixture::TearDown();
    }

    // Returns 0 while there is no binding or no server, which SetUp takes as "not up yet".
    [[nodiscard]] std::uint16_t serverPort() const
    {
        IPtr<HTTP::MultiThreadedServer> server = m_binding ? m_binding->getServer() : nullptr;
        return server ? server->getDescription().getPort() : 0;
    }

    // POSTs the peer's call of the value's method; the response head, and its body.
    std::string post(std::int32_t method, std::vector<IPtr<CmVariant>> arguments, bool reply, std::string* body)
    {
        auto message = makeObject<DispatchMessage>();
        message->setInterfaceID(RemoteVUX::IValue2::iid);
        message->setDispatchID(method);
        // The list was passed by value, and take() empties its pointers as the message receives
        // the arguments.
        for (IPtr<CmVariant>& argument : arguments)
            message->addArgument(argument.take(), false);
        message->setFlags(reply ? DispatchMessage::kReplyWanted : 0);
        FMemoryStream record;
        EXPECT_TRUE(Remote::BinaryCallRecord::writeCall(record, m_peer, m_adapter->getReference(), *message));
        // The record is binary and may contain zero bytes; a std::string keeps them, and its size
        // is the exact byte count for Content-Length.
        const std::string content = TestSupport::contentOf(record);
        NetTestSupport::RawClient client(serverPort());
        EXPECT_TRUE(client.isConnected());
        EXPECT_TRUE(client.send("POST RemoteCall HTTP/1.1\r\nContent-Type: text/xml\r\nContent-Length: "
            + std::to_string(content.size()) + "\r\n\r\n" + content));
        // The head has to be read first, since it tells how many bytes of body to wait for.
        const std::string head = client.receiveHead();
        *body = client.receive(contentLengthOf(head));
        return head;
    }

    // Declared first and so destroyed last, after the binding and the adapter, even if SetUp
    // stopped halfway.
    std::unique_ptr<NetTestSupport::IsolatedServers> m_isolated;
    IPtr<HttpBinding> m_binding;
    CmUID m_peer;
    // Kept beside the adapter so that the test can read the log of host operations.
    IPtr<FakeHostValue> m_value;
    IPtr<RemoteVUX::IValue2Impl> m_adapter;
};

} // namespace

// Method 13 with three arguments is answered 500 and reaches no host operation; with its two it
// sets the value; a getter's reply record carries the host's answer.
TEST_F(ValueHttpCallConcurrency, AWrongArgumentCountIs500AndReachesNoHostOperation)
{
    std::string body;
    // The refused call comes first, while the log is still empty; the exact comparison after the
    // second call then also shows that it left no late entry.
    std::string head
        = post(13, { arg(std::int64_t { 5 }), arg(std::int64_t { 1 }), arg(std::int64_t { 1 }) }, false, &body);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(head.rfind("HTTP/1.1 500 ", 0), 0u) << head;
    EXPECT_TRUE(m_value->log().empty());

    head = post(13, { arg(std::int64_t { 5 }), arg(std::int64_t { 1 }) }, false, &body);
    EXPECT_EQ(head.rfind("HTTP/1.1 200 ", 0), 0u) << head;
    EXPECT_EQ(m_value->log(), std::vector<std::string> { "setValueEx(5,1)" });

    head = post(22, {}, true, &body);
    // Asserted rather than expected, because the body is decoded as a reply record next.
    ASSERT_EQ(head.rfind("HTTP/1.1 200 ", 0), 0u) << head;
    FMemoryStream reply;
    TestSupport::fillStream(reply, body);
    // A reply is read into the call it answers, so this message repeats the interface, method and
    // reply flag of the posted one.
    auto asked = makeObject<DispatchMessage>();
    asked->setInterfaceID(RemoteVUX::IValue2::iid);
    asked->setDispatchID(22);
    asked->setFlags(DispatchMessage::kReplyWanted);
    ASSERT_EQ(Remote::BinaryCallRecord::readReply(reply, Remote::LocalNode::instance()->getNodeID(), *asked),
        Remote::kDispatchOk);
    // 0.25 has an exact binary form, so passing through the record costs no precision.
    EXPECT_DOUBLE_EQ(asked->getReturnValue().getFloat(), 0.25);
}
