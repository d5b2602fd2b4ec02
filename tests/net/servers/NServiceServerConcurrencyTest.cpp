/*
 * Runs a service server through its life: start, the notice that it is up, a client's connection,
 * a text record change and stop. start() returns 0 before the outcome is known; that comes later
 * as serverUp or serverFailed, so the tests pump messages until the server subclass has recorded
 * it. What is published is then read back from the fixture's in-process registry. The last test
 * uses the plain NServer underneath without messages or publishing.
 */
#include "net/servers/NServiceServer.h"

#include "../support/IsolatedServers.h"
#include "../support/Loopback.h"

#include "core/base/UpdateHandler.h"
#include "net/discovery/InProcessDnsSd.h"
#include "net/servers/NServer.h"
#include "net/streams/NStream.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using NetTestSupport::pumpMessagesUntil;

namespace {

// Counts what the base class reports; every connection is answered with "hi" and closed.
class CountingServer : public NServiceServer {
    DECLARE_CMOBJECT_CLASS(CountingServer, NServiceServer, "CountingServer")

    CountingServer(std::uint16_t firstPort, std::uint16_t lastPort)
        : NServiceServer("Counting", "qadrot", "tcp", "local.", firstPort, lastPort)
    { }
    void connectionEstablished(NStream& stream) override
    {
        // Counted before the answer goes out: a client that has read "hi" can then rely on the
        // count being 1.
        ++connections;
        static_cast<void>(stream.write("hi", 2));
    }
    void serverUp(std::uint16_t port) override { ups.push_back(port); }
    void serverFailed() override { ++failures; }

    // Atomic because connections are reported while the test thread waits in the client's socket
    // and pumps nothing, so the count comes from another thread.
    std::atomic<int> connections = 0;
    std::vector<std::uint16_t> ups;
    int failures = 0;
};
const MetaClass CountingServer::kMetaClass("CountingServer", nullptr, nullptr, &NServiceServer::kMetaClass);

class NServiceServerConcurrency : public ::testing::Test {
protected:
    std::string publishedText() const
    {
        // Works on one snapshot and looks at its first record. With nothing published the text is
        // empty, so a search in it gives npos and the expectation fails instead of reading past
        // the end.
        const auto published = m_isolated.dnsSd().getPublished();
        return published.empty() ? std::string()
                                 : std::string(published[0].textRecord.begin(), published[0].textRecord.end());
    }

    // Outlives the servers, which are locals of the test bodies and are released before the
    // fixture is destroyed.
    NetTestSupport::IsolatedServers m_isolated;
};

TEST_F(NServiceServerConcurrency, ListensOnTheActualPortPublishesAndAccepts)
{
    // The last port is exclusive: 0 to 1 tries port 0 alone, just as 45000 to 45000 further down
    // tries none.
    auto server = makeObject<CountingServer>(0, 1); // port 0: the system picks one
    ASSERT_EQ(server->start(8), 0);
    ASSERT_TRUE(pumpMessagesUntil([&] { return !server->ups.empty(); }));
    const std::uint16_t port = server->ups[0];
    EXPECT_NE(port, 0);
    EXPECT_EQ(server->getDescription().getPort(), port);
    ASSERT_EQ(m_isolated.dnsSd().getPublished().size(), 1u);
    auto client = makeObject<NSocket>();
    ASSERT_EQ(client->create(AF_INET, SOCK_STREAM, 0), 0);
    ASSERT_EQ(client->connect("127.0.0.1", port), 0);
    // Bounded, so a server that never answers fails the test after 5 s instead of hanging it in
    // receive.
    ASSERT_TRUE(client->waitReady(NSocket::WaitKind::Readable, 5000));
    char answer[2] = {};
    EXPECT_EQ(client->receive(answer, 2), 2);
    EXPECT_EQ(server->connections.load(), 1);
    EXPECT_EQ(server->stop(), 0);
    EXPECT_TRUE(m_isolated.dnsSd().getPublished().empty());
    EXPECT_EQ(server->getFindServiceManager(), nullptr);
}

TEST_F(NServiceServerConcurrency, ATextRecordChangeRepublishesOnlyWhileUp)
{
    // Dependents hear of changes through the process's update handler; the first one made is it.
    IPtr<UpdateHandler> ownHandler;
    // Declared ahead of the server, so this reference is released after the server's.
    if (globalUpdateHandler.load() == nullptr)
        ownHandler = makeObject<UpdateHandler>();
    ASSERT_NE(globalUpdateHandler.load(), nullptr);
    auto server = makeObject<CountingServer>(0, 1);
    ASSERT_EQ(server->getDescription().addTextRecord("Early", "1"), 0);
    EXPECT_TRUE(m_isolated.dnsSd().getPublished().empty()) << "nothing is published before the server is up";
    ASSERT_EQ(server->start(8), 0);
    ASSERT_TRUE(pumpMessagesUntil([&] { return !server->ups.empty(); }));
    EXPECT_NE(publishedText().find("Early=1"), std::string::npos);
    ASSERT_EQ(server->getDescription().addTextRecord("Late", "2"), 0);
    // No messages are pumped since the change, so republishing has to happen inside addTextRecord.
    // It replaces the record: the count stays 1.
    ASSERT_EQ(m_isolated.dnsSd().getPublished().size(), 1u);
    EXPECT_NE(publishedText().find("Late=2"), std::string::npos);
    EXPECT_EQ(server->stop(), 0);
}

TEST_F(NServiceServerConcurrency, StoppingEndsAThreadBlockedInAcceptAndAnEmptyRangeFails)
{
    auto server = makeObject<CountingServer>(0, 1);
    ASSERT_EQ(server->start(8), 0);
    ASSERT_TRUE(pumpMessagesUntil([&] { return !server->ups.empty(); }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(server->stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);

    auto empty = makeObject<CountingServer>(45000, 45000); // no port to try
    // Having no port to try is still a successful start; the failure arrives as a message.
    ASSERT_EQ(empty->start(8), 0);
    ASSERT_TRUE(pumpMessagesUntil([&] { return empty->failures == 1; }));
    EXPECT_TRUE(empty->ups.empty());
}

TEST(NServer, ListensAndReportsItsState)
{
    auto server = makeObject<NServer>();
    EXPECT_EQ(server->getState(), NServer::State::Created);
    ASSERT_TRUE(server->listen(4));
    EXPECT_EQ(server->getState(), NServer::State::Listening);
    const std::uint16_t port = server->getPort();
    EXPECT_NE(port, 0);
    auto taken = makeObject<NServer>(port);
    // The port is held by the first server. A failed listen ends in Closed, not back in Created.
    EXPECT_FALSE(taken->listen(4));
    EXPECT_EQ(taken->getState(), NServer::State::Closed);
    server->close();
    EXPECT_EQ(server->getState(), NServer::State::Closed);
    EXPECT_FALSE(server->accept());
}

} // namespace
