// The arranger's slave bridges: change codes queued per slave and handed out from the push thread,
// a full ring, the codes of the arranger and of its values, and slaves that never answer.
#include "plugin/TimerThread.h"
#include "plugin/arranger/ArrangerSlaveBridge.h"
#include "plugin/arranger/IArrangerDeviceImpl.h"
#include "services/MainThreadPass.h"
#include "tests/plugin/arranger/ArrangerFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace ArrangerTest;
using namespace std::chrono_literals;
using RemoteVUX::ArrangerSlaveBridge;
using RemoteVUX::IArrangerDeviceImpl;
using RemoteVUX::IArrangerSlave;
using RemoteVUX::TimerThread;

// Counts the push thread's ticks.
class TickCounter final : public RemoteVUX::ITimerCallback {
public:
    void onTimer() override { ++ticks; }
    void timerStopped() override { }
    std::atomic<int> ticks { 0 };
};

class ArrangerBridgeConcurrency : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.arranger().sections = { { u"Intro", 1, 2 } };
        adapter = adopt(new IArrangerDeviceImpl(&host));
    }
    void TearDown() override
    {
        adapter = {};
        TimerThread::stopAll();
        // Stands in for the main thread until the released timer thread was joined.
        for (int pass = 0; pass < 100 && TimerThread::isRunning(); ++pass) {
            Services::runMainThreadPass();
            std::this_thread::sleep_for(5ms);
        }
        Services::runMainThreadPass();
    }
    void change(const char* valueName) { host.changed(static_cast<::IValue2*>(&host.arranger().value(valueName))); }

    ArrangerHost host;
    IPtr<IArrangerDeviceImpl> adapter;
};

TEST_F(ArrangerBridgeConcurrency, FiftyChangesBetweenTwoTicksGiveFortyNineCodes)
{
    auto slave = makeObject<RecordingSlave>();
    adapter->addSlave(slave.get(), 0.0);
    IPtr<ArrangerSlaveBridge> bridge = adapter->findBridge(slave.get());
    ASSERT_TRUE(bridge);
    // No tick from here on but the test's own.
    TimerThread::stopAll();
    for (int i = 0; i < 50; ++i)
        change("ActiveSection");
    EXPECT_EQ(bridge->countPending(), ArrangerSlaveBridge::kSlots - 1);
    bridge->onTimer();
    EXPECT_EQ(slave->waitForCodes(49), std::vector<std::int32_t>(49, IArrangerSlave::kActiveSectionChanged));
    // The fiftieth was dropped: the next code is the one that follows it.
    change("NextActiveSection");
    bridge->onTimer();
    const std::vector<std::int32_t> codes = slave->waitForCodes(50);
    ASSERT_EQ(codes.size(), 50U);
    EXPECT_EQ(codes.back(), IArrangerSlave::kNextActiveSectionChanged);
    EXPECT_EQ(bridge->countPending(), 0);
}

TEST_F(ArrangerBridgeConcurrency, EveryCodeReachesEverySlaveInOrder)
{
    auto first = makeObject<RecordingSlave>();
    auto second = makeObject<RecordingSlave>();
    adapter->addSlave(first.get(), 0.0);
    adapter->addSlave(second.get(), 0.0);
    FakeArranger& arranger = host.arranger();
    // The arranger changes and hands out new values; the old ones no longer count.
    PluginTest::FakeHostValue* oldGridMenu = arranger.values["playordergridmenu"];
    arranger.values["playordergridmenu"] = new PluginTest::FakeHostValue;
    host.changed(static_cast<IHostArranger*>(&arranger));
    host.changed(static_cast<::IValue2*>(oldGridMenu));
    change("playordergridmenu");
    change("playorderactivate");
    change("ActiveSection");
    change("NextActiveSection");
    const std::vector<std::int32_t> expected { 5, 4, 0, 2, 3 };
    EXPECT_EQ(first->waitForCodes(5), expected);
    EXPECT_EQ(second->waitForCodes(5), expected);
    std::this_thread::sleep_for(100ms); // a few ticks more: nothing else comes
    EXPECT_EQ(first->codes(), expected);
    oldGridMenu->release();
}

TEST_F(ArrangerBridgeConcurrency, ASlaveRegisteredTwiceKeepsItsFirstBridgeAndIsHeldUntilRemoved)
{
    auto slave = makeObject<RecordingSlave>();
    adapter->addSlave(slave.get(), 0.0);
    IPtr<ArrangerSlaveBridge> first = adapter->findBridge(slave.get());
    adapter->addSlave(slave.get(), 1.0);
    EXPECT_EQ(adapter->findBridge(slave.get()), first);
    EXPECT_EQ(adapter->countSlaves(), 1U);
    first = {};
    // The bridge holds the slave: the client's proxy may go first.
    RecordingSlave* held = slave.get();
    slave = {};
    change("ActiveSection");
    EXPECT_EQ(held->waitForCodes(1), std::vector<std::int32_t> { 2 });
    adapter->removeSlave(held); // the last reference goes with the bridge (AddressSanitizer watches)
    EXPECT_EQ(adapter->countSlaves(), 0U);
    EXPECT_EQ(host.updateHandler().registrations(), 3U) << "only the adapter's own registrations stay";
}

TEST_F(ArrangerBridgeConcurrency, ASlaveThatNeverAnswersHoldsUpNoOtherSlaveNorTick)
{
    auto silent = makeObject<RecordingSlave>();
    auto other = makeObject<RecordingSlave>();
    silent->hold(true);
    adapter->addSlave(silent.get(), 0.0);
    adapter->addSlave(other.get(), 0.0);
    TickCounter counter;
    TimerThread::addCallback(&counter);

    change("ActiveSection");
    ASSERT_EQ(silent->waitForCodes(1).size(), 1U) << "the silent slave is being called";
    const int ticksBefore = counter.ticks.load();
    for (int i = 0; i < 3; ++i)
        change("NextActiveSection");
    EXPECT_EQ(other->waitForCodes(4), (std::vector<std::int32_t> { 2, 3, 3, 3 }));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (counter.ticks.load() < ticksBefore + 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_GE(counter.ticks.load(), ticksBefore + 5) << "the push thread ticks on";
    EXPECT_EQ(silent->codes().size(), 1U) << "its other codes wait for its answer";

    TimerThread::removeCallback(&counter);
    silent->hold(false); // a client's call ends at the latest with the call time-out
    EXPECT_EQ(silent->waitForCodes(4).size(), 4U);
    adapter->removeSlave(silent.get());
    EXPECT_EQ(adapter->countSlaves(), 1U);
}

TEST_F(ArrangerBridgeConcurrency, TheAdapterGoesWhileItsSlavesAreBeingCalled)
{
    std::vector<IPtr<RecordingSlave>> slaves;
    for (int i = 0; i < 4; ++i) {
        slaves.push_back(makeObject<RecordingSlave>());
        adapter->addSlave(slaves.back().get(), 0.0);
    }
    std::atomic<bool> stop { false };
    std::thread changer([&] {
        while (!stop.load())
            change("ActiveSection");
    });
    for (auto& slave : slaves)
        EXPECT_FALSE(slave->waitForCodes(3).empty());
    stop = true;
    changer.join();
    adapter->removeSlave(slaves[0].get());
    adapter = {}; // every bridge and its sender go; nothing is told afterwards
    EXPECT_EQ(host.updateHandler().registrations(), 0U);
    const std::size_t told = slaves[1]->codes().size();
    change("ActiveSection");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(slaves[1]->codes().size(), told);
}

TEST_F(ArrangerBridgeConcurrency, AnAdapterServesABoundedNumberOfSlaves)
{
    std::vector<IPtr<RecordingSlave>> slaves;
    for (std::size_t i = 0; i < IArrangerDeviceImpl::kMaxSlaves + 3; ++i) {
        slaves.push_back(makeObject<RecordingSlave>());
        adapter->addSlave(slaves.back().get(), 0.0);
    }
    EXPECT_EQ(adapter->countSlaves(), IArrangerDeviceImpl::kMaxSlaves);
    EXPECT_FALSE(adapter->findBridge(slaves.back().get()));
    adapter->removeSlave(slaves.front().get());
    adapter->addSlave(slaves.back().get(), 0.0);
    EXPECT_TRUE(adapter->findBridge(slaves.back().get())) << "room again once one went";
}

} // namespace
