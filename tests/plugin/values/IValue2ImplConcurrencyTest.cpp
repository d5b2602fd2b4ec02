#include "plugin/values/IValue2Impl.h"

#include "core/base/IDependent.h"
#include "plugin/TimerThread.h"
#include "plugin/values/RemoteValueUpdater.h"
#include "remote/objects/TypeInfo.h"
#include "services/MainThreadPass.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"
#include "tests/core/Eventually.h"
#include "tests/plugin/values/ValueTestSupport.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ValueTest;
using PluginTest::FakeHostValue;
using RemoteVUX::IValue2Impl;
using RemoteVUX::RemoteValueUpdater;
using TestSupport::eventually;
using Kind = FakeHostValue::Kind;

// A client node whose update target the values push to: the adapter gets the target as a call
// from that node carries it (a reference, resolved to the node's proxy), and pushes travel through
// that proxy to the node.
class IValue2ImplConcurrency : public ValueFixture {
protected:
    void SetUp() override
    {
        ValueFixture::SetUp();
        m_peer = makeObject<RemoteTest::PeerNode>(RemoteTest::newNodeID());
        m_directory.add(m_peer.get());
        m_peer->serve(m_target.get(), kTargetObject);
        auto typeInfo = makeObject<Remote::TypeInfo>();
        typeInfo->addInterface(RemoteVUX::IRemoteValueUpdate::iid);
        const Remote::Reference reference(CmUID(m_peer->getNodeID()), kTargetObject, "target", typeInfo.get());
        m_proxy = Remote::LocalNode::instance()->resolve(reference, m_peer->getNodeID());
        ASSERT_NE(m_proxy, nullptr);
    }
    void TearDown() override
    {
        // Whatever a test left waits for no pass: the values go, then the push thread.
        m_proxy = nullptr;
        RemoteVUX::TimerThread::stopAll();
        pass();
        ValueFixture::TearDown();
    }

    // The client names its target: method 29 with the target as the client's call carries it.
    void setTarget(IValue2Impl& adapter, Remote::Object* target)
    {
        IPtr<Remote::DispatchMessage> message = wireCall(
            adapter, 29, { arg(static_cast<CmObject*>(target)) }, false, RemoteVUX::IValue2::iid, m_peer->getNodeID());
        ASSERT_EQ(adapter.invoke(*message), Remote::kDispatchOk);
    }
    // The host tells its dependents that the value changed (on this thread, the main thread here).
    void hostChanges(FakeHostValue& value, float newValue)
    {
        value.hostSets(newValue);
        static_cast<void>(m_host.updateHandler().triggerUpdates(
            static_cast<IParameter*>(&value), IDependent::kMessageChanged)); // kResultFalse: nobody follows
    }
    // Main-thread passes for the duration (posted retries are delivered there).
    static void passesFor(std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    static void pass() { Services::runMainThreadPass(); }
    [[nodiscard]] std::size_t pushCount() const { return m_target->pushes().size(); }

    static inline const CmUID kTargetObject { 0x7A26E700, 0x1, 0x2, 0x3 };
    RemoteTest::TestDirectory m_directory;
    IPtr<RemoteTest::PeerNode> m_peer;
    IPtr<UpdateTarget> m_target = makeObject<UpdateTarget>();
    IPtr<Remote::Object> m_proxy;
};

} // namespace

// A new target gets the current state once and at once, without any host change.
TEST_F(IValue2ImplConcurrency, ANewTargetGetsTheCurrentStateOnce)
{
    IPtr<FakeHostValue> value;
    IPtr<IValue2Impl> adapter = adapterOf(Kind::Full, &value);
    setTarget(*adapter, m_proxy.get());
    EXPECT_TRUE(RemoteValueUpdater::exists());
    ASSERT_TRUE(eventually([&] { return pushCount() >= 1; }));
    passesFor(std::chrono::milliseconds(100));
    const std::vector<Push> pushes = m_target->pushes();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].value, static_cast<void*>(static_cast<FObject*>(adapter.get())));
    EXPECT_DOUBLE_EQ(pushes[0].normalized, 0.25);
    EXPECT_EQ(pushes[0].text, "2.50");
    EXPECT_EQ(pushes[0].enabled, 1);
    EXPECT_EQ(pushes[0].editing, 0);
    EXPECT_EQ(m_peer->callCount(), 1);
}

// Ten host changes within 10 ms: at most two pushes follow the first, the last with the final
// value; a change after the quiet time is pushed on its own.
TEST_F(IValue2ImplConcurrency, TenQuickHostChangesGiveAtMostTwoPushesTheLastWithTheFinalValue)
{
    IPtr<FakeHostValue> value;
    IPtr<IValue2Impl> adapter = adapterOf(Kind::Full, &value);
    setTarget(*adapter, m_proxy.get());
    ASSERT_TRUE(eventually([&] { return pushCount() == 1; }));

    const auto start = std::chrono::steady_clock::now();
    for (int change = 1; change <= 10; ++change)
        hostChanges(*value, static_cast<float>(change));
    ASSERT_LT(TestSupport::msSince(start), 10) << "the changes were meant to come within 10 ms";
    passesFor(std::chrono::milliseconds(250));
    std::vector<Push> pushes = m_target->pushes();
    ASSERT_GE(pushes.size(), 2u) << "the changes must reach the client";
    EXPECT_LE(pushes.size(), 3u) << "the first state and at most two pushes for ten changes";
    EXPECT_DOUBLE_EQ(pushes.back().normalized, 1.0);
    EXPECT_EQ(pushes.back().text, "10.00");

    hostChanges(*value, 5.0f);
    ASSERT_TRUE(eventually([&] {
        pass();
        return m_target->pushes().size() == pushes.size() + 1;
    }));
    EXPECT_EQ(m_target->pushes().back().text, "5.00");
}

// Clearing the last target ends the updater (and with it the push thread's callback); host
// changes then push nothing.
TEST_F(IValue2ImplConcurrency, ClearingTheLastTargetStopsThePushes)
{
    IPtr<FakeHostValue> first;
    IPtr<FakeHostValue> second;
    IPtr<IValue2Impl> firstAdapter = adapterOf(Kind::Full, &first);
    IPtr<IValue2Impl> secondAdapter = adapterOf(Kind::Full, &second);
    setTarget(*firstAdapter, m_proxy.get());
    setTarget(*secondAdapter, m_proxy.get());
    ASSERT_TRUE(eventually([&] { return pushCount() == 2; }));
    EXPECT_EQ(RemoteValueUpdater::users(), 2);

    setTarget(*firstAdapter, nullptr);
    EXPECT_TRUE(RemoteValueUpdater::exists()) << "the second value still has a target";
    EXPECT_EQ(RemoteValueUpdater::users(), 1);
    // A target set twice counts once.
    setTarget(*secondAdapter, m_proxy.get());
    ASSERT_TRUE(eventually([&] { return pushCount() == 3; }));
    EXPECT_EQ(RemoteValueUpdater::users(), 1);
    setTarget(*secondAdapter, nullptr);
    EXPECT_FALSE(RemoteValueUpdater::exists());
    EXPECT_FALSE(RemoteVUX::TimerThread::isRunning()) << "the updater was the push thread's last callback";

    hostChanges(*first, 4.0f);
    hostChanges(*second, 6.0f);
    passesFor(std::chrono::milliseconds(120));
    EXPECT_EQ(pushCount(), 3u);
}

// A client's own edit is pushed back to it even when the host reports no change.
TEST_F(IValue2ImplConcurrency, AClientsEditIsPushedBack)
{
    IPtr<FakeHostValue> value;
    IPtr<IValue2Impl> adapter = adapterOf(Kind::Full, &value);
    setTarget(*adapter, m_proxy.get());
    ASSERT_TRUE(eventually([&] { return pushCount() == 1; }));
    passesFor(std::chrono::milliseconds(40)); // past the quiet time of the first push
    IPtr<Remote::DispatchMessage> edit
        = wireCall(*adapter, 23, { arg(0.75), arg(std::int64_t { 1 }) }, false, RemoteVUX::IValue2::iid);
    ASSERT_EQ(adapter->invoke(*edit), Remote::kDispatchOk);
    ASSERT_TRUE(eventually([&] {
        pass();
        return pushCount() == 2;
    }));
    EXPECT_DOUBLE_EQ(m_target->pushes().back().normalized, 0.75);
    EXPECT_EQ(m_target->pushes().back().text, "7.50");
}

// The client's node goes: its proxy's going away clears the target, and the updater with it.
TEST_F(IValue2ImplConcurrency, ATargetThatGoesAwayClearsItself)
{
    IPtr<FakeHostValue> value;
    IPtr<IValue2Impl> adapter = adapterOf(Kind::Full, &value);
    setTarget(*adapter, m_proxy.get());
    ASSERT_TRUE(eventually([&] { return pushCount() == 1; }));
    Remote::LocalNode::instance()->removeObjectsOfNode(*m_peer);
    EXPECT_FALSE(RemoteValueUpdater::exists());
    hostChanges(*value, 8.0f);
    passesFor(std::chrono::milliseconds(80));
    EXPECT_EQ(pushCount(), 1u);
}

// The host's value goes: the target is told valueRemoved once, and pushes end.
TEST_F(IValue2ImplConcurrency, AHostValueThatGoesTellsTheTargetAndEndsThePushes)
{
    IPtr<FakeHostValue> value;
    IPtr<IValue2Impl> adapter = adapterOf(Kind::Full, &value);
    setTarget(*adapter, m_proxy.get());
    ASSERT_TRUE(eventually([&] { return pushCount() == 1; }));
    static_cast<void>(m_host.updateHandler().triggerUpdates(
        static_cast<IParameter*>(value.get()), IDependent::kMessageWillDestroy)); // kResultOk: followed
    EXPECT_EQ(m_target->removed(), std::vector<void*> { static_cast<FObject*>(adapter.get()) });
    EXPECT_FALSE(RemoteValueUpdater::exists());
    EXPECT_EQ(adapter->getHostObject(), nullptr);
    hostChanges(*value, 3.0f);
    adapter->setNormalized(0.5, 1);
    passesFor(std::chrono::milliseconds(80));
    EXPECT_EQ(pushCount(), 1u);
}

// A value made for a client (the root class) follows its host value once the client names a
// target, so host changes reach the client; the push thread's stop lets the updater go.
TEST_F(IValue2ImplConcurrency, AValueMadeForAClientFollowsItsHostValueOnceItHasATarget)
{
    auto adapter = makeObject<IValue2Impl>(static_cast<IHostClasses*>(&m_host));
    ASSERT_TRUE(adapter->publish());
    FakeHostValue* value = m_host.lastValue();
    ASSERT_NE(value, nullptr);
    EXPECT_FALSE(adapter->isAttached());
    setTarget(*adapter, m_proxy.get());
    EXPECT_TRUE(adapter->isAttached());
    ASSERT_TRUE(eventually([&] { return pushCount() == 1; }));
    passesFor(std::chrono::milliseconds(40));
    hostChanges(*value, 0.5f);
    ASSERT_TRUE(eventually([&] {
        pass();
        return pushCount() == 2;
    }));
    EXPECT_DOUBLE_EQ(m_target->pushes().back().normalized, 0.5);

    RemoteVUX::TimerThread::stopAll();
    EXPECT_FALSE(RemoteValueUpdater::exists());
    // A later change finds no push thread: nothing is pushed, nothing is retried for ever.
    passesFor(std::chrono::milliseconds(40));
    hostChanges(*value, 0.25f);
    passesFor(std::chrono::milliseconds(80));
    EXPECT_EQ(pushCount(), 2u);
    EXPECT_FALSE(globalMessenger()->hasPending(adapter.get(), IValue2Impl::kUpdateMessage));
    static_cast<void>(Remote::LocalNode::instance()->removeObject(adapter.get()));
}

// Targets named and cleared on two threads while the host changes the values and the push thread
// pushes them: every push reaches the target, no lock waits on another in a circle (the updater is
// let go outside the values' locks), and the last clearing ends the updater.
TEST_F(IValue2ImplConcurrency, TargetsComingAndGoingWhilePushingEndCleanly)
{
    constexpr int kValues = 4;
    constexpr int kRounds = 150;
    std::vector<IPtr<FakeHostValue>> values(kValues);
    std::vector<IPtr<IValue2Impl>> adapters;
    for (int i = 0; i < kValues; ++i)
        adapters.push_back(adapterOf(Kind::Full, &values[static_cast<std::size_t>(i)]));
    std::atomic<int> running { 2 };
    // The rounds may end within one tick of the push thread: they go on (boundedly) until a push came.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto toggle = [&](int first) {
        for (int round = 0; round < kRounds || (pushCount() == 0 && std::chrono::steady_clock::now() < deadline);
             ++round)
            for (int i = first; i < kValues; i += 2) {
                adapters[static_cast<std::size_t>(i)]->setUpdateTarget(
                    round % 2 == 0 ? static_cast<CmObject*>(m_proxy.get()) : nullptr);
                std::this_thread::yield();
            }
        adapters[static_cast<std::size_t>(first)]->setUpdateTarget(nullptr);
        --running;
    };
    std::thread even(toggle, 0);
    std::thread odd(toggle, 1);
    float next = 0.0f;
    while (running.load() > 0) {
        for (IPtr<FakeHostValue>& value : values)
            hostChanges(*value, next);
        next = next >= 9.0f ? 0.0f : next + 1.0f;
        pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    even.join();
    odd.join();
    for (IPtr<IValue2Impl>& adapter : adapters)
        adapter->setUpdateTarget(nullptr);
    EXPECT_FALSE(RemoteValueUpdater::exists());
    EXPECT_EQ(RemoteValueUpdater::users(), 0);
    EXPECT_GT(pushCount(), 0u);
    // A push the push thread took before the last clearing may still be on its way.
    EXPECT_TRUE(eventually([&] { return static_cast<std::size_t>(m_peer->callCount()) == pushCount(); }))
        << "every push arrived whole: " << m_peer->callCount() << " calls, " << pushCount() << " pushes";
}

// While the push thread is held in a push, the ring fills (999 values wait); a target named then
// still gets its first state, and a host change made then is still pushed, once there is room.
TEST_F(IValue2ImplConcurrency, AFullRingLosesNoPush)
{
    m_target->hold();
    std::vector<IPtr<FakeHostValue>> values;
    std::vector<IPtr<IValue2Impl>> adapters;
    auto add = [&] {
        values.emplace_back();
        adapters.push_back(adapterOf(Kind::Full, &values.back()));
        adapters.back()->setUpdateTarget(static_cast<CmObject*>(m_proxy.get()));
    };
    add();
    ASSERT_TRUE(m_target->waitUntilHeld()) << "the first push holds the push thread";
    constexpr std::size_t kWaiting = RemoteValueUpdater::kCapacity - 1;
    for (std::size_t i = 0; i < kWaiting + 1; ++i)
        add(); // the last finds the ring full
    EXPECT_EQ(RemoteValueUpdater::queue(adapters.front().get()), RemoteValueUpdater::Queued::Full);
    std::this_thread::sleep_for(std::chrono::milliseconds(40)); // past the quiet time of the first
    hostChanges(*values.front(), 9.0f); // its push is done with; the ring is full
    m_target->letGo();
    ASSERT_TRUE(eventually([&] {
        pass();
        return pushCount() == adapters.size() + 1;
    })) << pushCount()
        << " pushes";
    std::set<void*> reached;
    for (const Push& push : m_target->pushes())
        reached.insert(push.value);
    EXPECT_EQ(reached.size(), adapters.size()) << "every value's first state";
    // The change reaches the client; on a busy machine other values' first states may still come
    // after it.
    const std::vector<Push> pushes = m_target->pushes();
    void* const changed = static_cast<void*>(static_cast<FObject*>(adapters.front().get()));
    EXPECT_TRUE(std::any_of(
        pushes.begin(), pushes.end(), [&](const Push& push) { return push.value == changed && push.text == "9.00"; }));
    for (IPtr<IValue2Impl>& adapter : adapters)
        adapter->setUpdateTarget(nullptr);
    EXPECT_FALSE(RemoteValueUpdater::exists());
}
