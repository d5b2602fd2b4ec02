// A node's batch texts leave from its own sender: a client that does not take its text holds up
// no other node's batch and no thread that closes a batch; one node's texts leave in order; closing
// or detaching during a send under way is clean; an outbox over its bound closes the connection.
#include "net/websocket/Client.h"
#include "objects/CmVariant.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/objects/Reference.h"
#include "remote/websocket/WebSocketNode.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Remote::WebSocketNode;

// A connection whose sends can be held: a held send waits until it is let go or the connection is
// closed (as a real connection's close ends a send under way), at most a safety bound.
class GatedClient : public HTTP::WebSocket::Client {
public:
    ResultCode queryInterface(const TUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }
    const char* getPeerAddress() const override { return "127.0.0.1"; }
    std::uint16_t getPeerPort() const override { return 0; }
    const char* getPath() const override { return "/"; }
    const char* getProtocol() const override { return ""; }
    const char* getExtensions() const override { return ""; }
    std::int32_t sendText(const char* text) override
    {
        std::unique_lock locked(m_lock);
        if (m_closed)
            return 1;
        ++m_pending;
        m_changed.notify_all();
        m_changed.wait_for(locked, 5s, [&] { return !m_held || m_closed; });
        --m_pending;
        const bool delivered = !m_closed;
        if (delivered)
            m_texts.emplace_back(text);
        m_changed.notify_all();
        return delivered ? 0 : 1;
    }
    std::int32_t sendData(const void*, std::int32_t) override { return 0; }
    std::int32_t close() override
    {
        std::lock_guard locked(m_lock);
        m_closed = true;
        ++m_closeCalls;
        m_changed.notify_all();
        return 0;
    }
    IPtr<FUnknown> getAttribute(const char*) const override { return {}; }
    std::int32_t setAttribute(const char*, FUnknown*) override { return 1; }

    void hold(bool held)
    {
        std::lock_guard locked(m_lock);
        m_held = held;
        m_changed.notify_all();
    }
    // True when the condition held within the bound.
    template <typename Condition> bool waitFor(Condition condition, std::chrono::milliseconds bound = 10s)
    {
        std::unique_lock locked(m_lock);
        return m_changed.wait_for(locked, bound, [&] { return condition(m_texts, m_pending); });
    }
    [[nodiscard]] std::vector<std::string> texts() const
    {
        std::lock_guard locked(m_lock);
        return m_texts;
    }
    [[nodiscard]] int pending() const
    {
        std::lock_guard locked(m_lock);
        return m_pending;
    }
    [[nodiscard]] int closeCalls() const
    {
        std::lock_guard locked(m_lock);
        return m_closeCalls;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_closed = false;
    int m_pending = 0;
    int m_closeCalls = 0;
    std::vector<std::string> m_texts;
};

IPtr<WebSocketNode> makeNode(GatedClient& client)
{
    return makeObject<WebSocketNode>(&client, FUID(RemoteTest::newNodeID()), "client", "127.0.0.1");
}

// One batch as a timer tick makes it: every node's batch opened, the one-way calls to the objects
// marked by their names, every batch closed. A closed node refuses the calls.
void tick(const std::vector<std::pair<WebSocketNode*, std::vector<std::string>>>& calls,
    Remote::DispatchResult expected = Remote::kDispatchOk)
{
    for (const auto& [node, marks] : calls)
        node->collectCalls(true);
    for (const auto& [node, marks] : calls)
        for (const std::string& mark : marks) {
            auto message = makeObject<Remote::DispatchMessage>();
            message->setDispatchID(0);
            message->addArgument(makeObject<CmVariant>(std::int64_t { 1 }).take(), false);
            const Remote::Reference target(node->getNodeID(), RemoteTest::newNodeID(), mark.c_str(), nullptr);
            EXPECT_EQ(node->send(target, *message), expected) << mark;
        }
    for (const auto& [node, marks] : calls)
        node->collectCalls(false);
}

// The marks in a text, in order.
std::vector<std::string> marksIn(const std::string& text)
{
    std::vector<std::string> marks;
    const std::regex mark(R"(mark-\d+)");
    for (auto found = std::sregex_iterator(text.begin(), text.end(), mark); found != std::sregex_iterator(); ++found)
        marks.push_back(found->str());
    return marks;
}

std::string markOf(int batch, int call)
{
    return "mark-" + std::to_string(batch * 10 + call);
}

} // namespace

// Batches made while the client's first text is held leave after it, one "RCs" text each, in the
// order they were made and each with its calls in order; a call sent at once after them leaves last.
TEST(RemoteWebSocketNodeOutboxConcurrency, OneNodesTextsLeaveInOrderOneTextPerBatch)
{
    GatedClient client;
    IPtr<WebSocketNode> node = makeNode(client);
    client.hold(true);
    constexpr int kBatches = 40;
    tick({ { node.get(), { markOf(0, 0), markOf(0, 1) } } });
    ASSERT_TRUE(client.waitFor([](auto&, int pending) { return pending == 1; }));
    for (int batch = 1; batch < kBatches; ++batch)
        tick({ { node.get(), { markOf(batch, 0), markOf(batch, 1) } } });
    // A call sent at once (no batch open) from another thread waits for the texts before it.
    std::thread direct([&] {
        auto message = makeObject<Remote::DispatchMessage>();
        message->setDispatchID(0);
        const Remote::Reference target(node->getNodeID(), RemoteTest::newNodeID(), "mark-99999", nullptr);
        EXPECT_EQ(node->send(target, *message), Remote::kDispatchOk);
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(client.pending(), 1) << "the direct call went ahead of the queued texts";
    EXPECT_TRUE(client.texts().empty());
    client.hold(false);
    direct.join();
    ASSERT_TRUE(client.waitFor([](auto& texts, int) { return texts.size() == kBatches + 1; })) << client.texts().size();
    EXPECT_EQ(client.texts().back().rfind(R"({"RC":{)", 0), 0u) << client.texts().back();
    EXPECT_EQ(marksIn(client.texts().back()), std::vector<std::string> { "mark-99999" });
    const std::vector<std::string> texts = client.texts();
    for (int batch = 0; batch < kBatches; ++batch) {
        EXPECT_EQ(texts[batch].rfind(R"({"RCs":[)", 0), 0u) << texts[batch];
        EXPECT_EQ(marksIn(texts[batch]), (std::vector<std::string> { markOf(batch, 0), markOf(batch, 1) }))
            << texts[batch];
    }
    node->close();
}

// While one node's client holds its text, the thread closing the batches goes on and the other
// node's texts of the same and later ticks arrive; the held one is still pending then.
TEST(RemoteWebSocketNodeOutboxConcurrency, AStalledClientHoldsUpNoOtherNodesBatch)
{
    GatedClient stalledClient;
    GatedClient readingClient;
    IPtr<WebSocketNode> stalled = makeNode(stalledClient);
    IPtr<WebSocketNode> reading = makeNode(readingClient);
    stalledClient.hold(true);
    constexpr int kTicks = 5;
    std::atomic<bool> ticked { false };
    std::thread timer([&] {
        for (int batch = 0; batch < kTicks; ++batch)
            tick({ { stalled.get(), { markOf(batch, 0) } }, { reading.get(), { markOf(batch, 1) } } });
        ticked = true;
    });
    const bool allArrived = readingClient.waitFor([](auto& texts, int) { return texts.size() == kTicks; }, 5s);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!ticked && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    const bool allTicked = ticked;
    const std::size_t stalledDelivered = stalledClient.texts().size();
    stalledClient.hold(false);
    timer.join();
    ASSERT_TRUE(allArrived) << readingClient.texts().size() << " of the reading node's texts arrived";
    EXPECT_TRUE(allTicked) << "the thread closing the batches waited on the stalled client";
    EXPECT_EQ(stalledDelivered, 0u) << "all that while the stalled client took nothing";
    const std::vector<std::string> texts = readingClient.texts();
    for (int batch = 0; batch < kTicks; ++batch)
        EXPECT_EQ(marksIn(texts[batch]), std::vector<std::string> { markOf(batch, 1) });
    // The stalled node's texts follow once its client reads again.
    EXPECT_TRUE(stalledClient.waitFor([](auto& texts, int) { return texts.size() == kTicks; }));
    stalled->close();
    reading->close();
}

// A node closed (or detached from its connection, whose owner then closes it) while a text is
// being sent: the send ends, the queued texts are dropped, and the node goes away cleanly.
TEST(RemoteWebSocketNodeOutboxConcurrency, EndingDuringAPendingSendDropsTheOutboxCleanly)
{
    for (const bool detach : { false, true }) {
        SCOPED_TRACE(detach ? "detached" : "closed");
        GatedClient client;
        {
            IPtr<WebSocketNode> node = makeNode(client);
            client.hold(true);
            tick({ { node.get(), { markOf(0, 0) } } });
            ASSERT_TRUE(client.waitFor([](auto&, int pending) { return pending == 1; }));
            tick({ { node.get(), { markOf(1, 0) } } });
            tick({ { node.get(), { markOf(2, 0) } } });
            if (detach) {
                node->detachClient();
                static_cast<void>(client.close());
            } else {
                node->close();
            }
            EXPECT_TRUE(client.waitFor([](auto&, int pending) { return pending == 0; }));
            tick({ { node.get(), { markOf(3, 0) } } }, Remote::kDispatchFailed);
        } // the node goes here, its sender with it
        EXPECT_TRUE(client.texts().empty());
        EXPECT_GE(client.closeCalls(), 1);
    }
}

// A client that falls further behind than the outbox's bound has its connection closed; the send
// under way ends and nothing queued before the bound was passed goes out.
TEST(RemoteWebSocketNodeOutboxConcurrency, AnOutboxOverItsBoundClosesTheConnection)
{
    GatedClient client;
    IPtr<WebSocketNode> node = makeNode(client);
    client.hold(true);
    tick({ { node.get(), { markOf(0, 0) } } });
    ASSERT_TRUE(client.waitFor([](auto&, int pending) { return pending == 1; }));
    for (std::size_t batch = 0; batch < WebSocketNode::kOutboxMaxTexts; ++batch)
        tick({ { node.get(), { markOf(1, 0) } } });
    EXPECT_EQ(client.closeCalls(), 0) << "the outbox is full, not over its bound";
    tick({ { node.get(), { markOf(2, 0) } } });
    EXPECT_EQ(client.closeCalls(), 1);
    EXPECT_TRUE(client.waitFor([](auto&, int pending) { return pending == 0; }));
    EXPECT_TRUE(client.texts().empty());
    node->close();
}
