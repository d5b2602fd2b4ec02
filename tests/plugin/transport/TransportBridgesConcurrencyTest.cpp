// The slave and display bridges on the running timer thread, and the adapter's registries: what a
// client's slave and display are sent, when, how often, and that every registration ends once.
#include "core/base/IDependent.h"
#include "core/base/UpdateHandler.h"
#include "plugin/TimerThread.h"
#include "plugin/transport/ITransportDeviceImpl.h"
#include "plugin/transport/TransportBridges.h"
#include "remote/node/LocalNode.h"
#include "services/MainThreadPass.h"
#include "tests/plugin/transport/TransportTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace TransportTest;
using RemoteVUX::RemoteTransportDisplay;
using RemoteVUX::TimerThread;
using RemoteVUX::TransportSlaveBridge;

// Registered before the bridges, so that in each tick it runs first: a scripted action runs inside
// one tick, before any bridge's step of that tick.
class TickDriver final : public RemoteVUX::ITimerCallback {
public:
    void onTimer() override
    {
        std::function<void()> action;
        {
            std::lock_guard locked(m_lock);
            ++m_ticks;
            action.swap(m_action);
        }
        if (action)
            action();
        m_changed.notify_all();
    }
    void timerStopped() override { }

    // Runs the action in the next tick, then waits for `after` more ticks to end.
    void runInTick(std::function<void()> action, int after = 3)
    {
        std::unique_lock locked(m_lock);
        m_action = std::move(action);
        const std::uint64_t start = m_ticks;
        ASSERT_TRUE(m_changed.wait_for(locked, 5s, [&] { return m_ticks >= start + 1 + after; }));
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_ticks = 0;
    std::function<void()> m_action;
};

// Passes the main thread's messages until the condition holds (at most 5 s).
bool passUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        Services::runMainThreadPass();
        if (condition())
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return condition();
}

// Passes the main thread's messages for a while (nothing is expected to arrive).
void passFor(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        Services::runMainThreadPass();
        std::this_thread::sleep_for(2ms);
    }
}

std::size_t countOf(const std::vector<std::string>& log, const std::string& entry)
{
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), entry));
}

class TransportBridgesConcurrency : public ::testing::Test {
protected:
    void SetUp() override
    {
        Remote::LocalNode::deleteInstance();
        static_cast<void>(UpdateHandler::instance(true)); // proxies' ends are told through it
        TimerThread::addCallback(&m_driver);
    }
    void TearDown() override
    {
        TimerThread::removeCallback(&m_driver);
        withdrawAll();
        passFor(50ms);
        EXPECT_FALSE(RemoteTransportDisplay::current()) << "every display registration ended";
        Remote::LocalNode::deleteInstance();
    }

    IPtr<TransportSlaveBridge> bridgeFor(RecordingSlave& slave, double value = 0.0)
    {
        return adopt(new TransportSlaveBridge(&slave, &m_transport, &m_classes, value));
    }
    IPtr<RemoteVUX::ITransportDeviceImpl> device() { return adopt(new RemoteVUX::ITransportDeviceImpl(&m_classes)); }
    // Every adapter made is let go by the local node at the end (its registrations then end).
    void withdrawAll() { Remote::LocalNode::deleteInstance(); }

    TickDriver m_driver;
    FakeHostTransport m_transport;
    TransportClasses m_classes { &m_transport };
};

// Several notices of one kind between two ticks make one call; of several located positions the
// last is sent; a tick sends stopped, started, cycle jump, located, then the loop range.
TEST_F(TransportBridgesConcurrency, SlaveNoticesOfOneTickAreMergedAndOrdered)
{
    auto slave = makeObject<RecordingSlave>();
    auto bridge = bridgeFor(*slave);
    IHostTransportSlave* host = bridge.get();

    m_driver.runInTick([&] {
        host->transportStarted();
        host->transportStarted();
        host->transportStarted();
    });
    EXPECT_EQ(slave->calls(), std::vector<std::string> { "0" }) << "three starts between ticks: one call";

    m_driver.runInTick([&] {
        host->transportLocated(1.0);
        host->transportLocated(2.0);
    });
    EXPECT_EQ(slave->calls(), (std::vector<std::string> { "0", "2(2)" })) << "the last position only";

    m_driver.runInTick([&] {
        host->transportLocated(4.0);
        host->cycleJumped();
        host->transportStarted();
        host->loopChanged(1.0, 3.0, 2.0);
        host->transportStopped();
    });
    EXPECT_EQ(slave->calls(), (std::vector<std::string> { "0", "2(2)", "1", "0", "4", "2(4)", "3(1,3,2)" }));

    m_driver.runInTick([] {});
    EXPECT_EQ(slave->calls().size(), 7u) << "nothing pending, nothing sent";
    bridge->close();
    host->transportStarted();
    m_driver.runInTick([] {});
    EXPECT_EQ(slave->calls().size(), 7u) << "a closed bridge sends nothing";
}

// A switch value's change is sent at once as whether its integer value is not 0; other messages
// and values not followed send nothing; closing stops following the five values.
TEST_F(TransportBridgesConcurrency, SwitchChangesAreSentAtOnce)
{
    auto slave = makeObject<RecordingSlave>();
    auto bridge = bridgeFor(*slave);
    EXPECT_EQ(m_classes.updateHandler().registrationsOf(bridge.get()), 5u);

    PluginTest::FakeHostValue& cycle = m_transport.value("cycle");
    cycle.hostSetsRange(0.0f, 10.0f);
    cycle.hostSets(3.0f);
    static_cast<void>(m_classes.updateHandler().triggerUpdates(static_cast<IValue2*>(&cycle), 1));
    EXPECT_EQ(slave->calls(), std::vector<std::string> { "5(1)" }) << "at once, before any tick";
    cycle.hostSets(0.0f);
    static_cast<void>(m_classes.updateHandler().triggerUpdates(static_cast<IValue2*>(&cycle), 1));
    static_cast<void>(m_classes.updateHandler().triggerUpdates(static_cast<IValue2*>(&cycle), 2));
    m_transport.value("precountOn").hostSets(1.0f);
    static_cast<void>(
        m_classes.updateHandler().triggerUpdates(static_cast<IValue2*>(&m_transport.value("precountOn")), 1));
    bridge->update(static_cast<IValue2*>(&m_transport.value("time")), 1); // not a switch
    EXPECT_EQ(slave->calls(), (std::vector<std::string> { "5(1)", "5(0)", "9(1)" }));

    bridge->close();
    EXPECT_EQ(m_classes.updateHandler().registrationsOf(bridge.get()), 0u);

    // Without a value container the bridge follows nothing but still passes notices on.
    m_transport.offersContainer = false;
    auto bare = bridgeFor(*slave);
    EXPECT_EQ(m_classes.updateHandler().registrationsOf(bare.get()), 0u);
    m_driver.runInTick([&] { static_cast<IHostTransportSlave*>(bare.get())->transportStopped(); });
    EXPECT_EQ(slave->calls().back(), "1");
    bare->close();
}

// addSlave hands the host one bridge per slave, whose operation 6 answers the value given; a second
// registration does nothing; removeSlave takes it back once.
TEST_F(TransportBridgesConcurrency, SlaveRegistrationIsOncePerSlave)
{
    auto transport = device();
    auto slave = makeObject<RecordingSlave>();
    transport->addSlave(slave.get(), 2.5);
    transport->addSlave(slave.get(), 9.0);
    ASSERT_EQ(m_transport.slaves().size(), 1u);
    EXPECT_EQ(m_transport.slaves()[0]->getRegistrationValue(), 2.5);
    EXPECT_EQ(transport->countSlaves(), 1u);

    IHostTransportSlave* host = m_transport.slaves()[0];
    m_driver.runInTick([&] { host->transportStarted(); });
    EXPECT_EQ(slave->calls(), std::vector<std::string> { "0" });

    transport->removeSlave(slave.get());
    transport->removeSlave(slave.get());
    EXPECT_TRUE(m_transport.slaves().empty());
    EXPECT_EQ(transport->countSlaves(), 0u);
    const std::vector<std::string> log = m_transport.log();
    EXPECT_EQ(countOf(log, "addSlave"), 1u);
    EXPECT_EQ(countOf(log, "removeSlave"), 1u);
    EXPECT_EQ(m_classes.updateHandler().registrations(), 0u) << "the bridge stopped following the switches";
}

// The display: the host's position is sent at the first tick after it changed, with the two time
// texts, to every display; not again while it stands still; a display added gets the next tick.
TEST_F(TransportBridgesConcurrency, DisplaysGetEachChangedPositionOnce)
{
    m_transport.value("time").setText16(u"0:01.500");
    m_transport.value("time2").setText16(u"1.4.1");
    m_transport.setDisplayPosition(0.25);
    auto transport = device();
    auto first = makeObject<RecordingDisplay>();
    transport->addDisplay(first.get());
    transport->addDisplay(first.get());
    EXPECT_EQ(transport->countDisplays(), 1u);
    ASSERT_TRUE(passUntil([&] { return m_transport.displays().size() == 1; })) << "registered on the main thread";
    ASSERT_TRUE(passUntil([&] { return first->pushes().size() == 1; }));
    EXPECT_EQ(first->pushes()[0], "0.25 0:01.500 1.4.1") << "the position the host showed at registration";

    IHostTransportDisplay* host = m_transport.displays()[0];
    m_driver.runInTick([&] { host->displayPosition(1.5); });
    EXPECT_EQ(first->pushes(), (std::vector<std::string> { "0.25 0:01.500 1.4.1", "1.5 0:01.500 1.4.1" }));
    m_driver.runInTick([&] { host->displayPosition(1.5); });
    EXPECT_EQ(first->pushes().size(), 2u) << "an unchanged position is not sent again";

    auto second = makeObject<RecordingDisplay>();
    transport->addDisplay(second.get());
    m_driver.runInTick([] {});
    EXPECT_EQ(second->pushes(), std::vector<std::string> { "1.5 0:01.500 1.4.1" }) << "the next tick sends to it";
    EXPECT_EQ(first->pushes().size(), 3u) << "and to every display";
    EXPECT_EQ(countOf(m_transport.log(), "addDisplay"), 1u) << "one transport display for both";

    transport->removeDisplay(first.get());
    transport->removeDisplay(second.get());
    EXPECT_EQ(transport->countDisplays(), 0u);
    ASSERT_TRUE(passUntil([&] { return m_transport.displays().empty(); }));
    EXPECT_EQ(countOf(m_transport.log(), "removeDisplay"), 1u) << "the host gave the display up";
    m_driver.runInTick([] {});
    EXPECT_EQ(second->pushes().size(), 1u);
}

// Emptying the list and filling it again before the main thread handled the first unregistration
// keeps the transport display registered; two unregistrations queued take it back once.
TEST_F(TransportBridgesConcurrency, UnregistrationTakesEffectOnce)
{
    auto transport = device();
    auto first = makeObject<RecordingDisplay>();
    auto second = makeObject<RecordingDisplay>();
    transport->addDisplay(first.get());
    ASSERT_TRUE(passUntil([&] { return m_transport.displays().size() == 1; }));
    IPtr<RemoteTransportDisplay> shared = RemoteTransportDisplay::current();
    ASSERT_TRUE(shared);

    transport->removeDisplay(first.get()); // posts the unregistration
    transport->addDisplay(second.get()); // before it is handled
    passFor(50ms);
    EXPECT_EQ(countOf(m_transport.log(), "removeDisplay"), 0u);
    EXPECT_TRUE(shared->isRegistered());
    EXPECT_EQ(RemoteTransportDisplay::current(), shared) << "the same transport display serves on";
    IHostTransportDisplay* host = m_transport.displays().at(0);
    m_driver.runInTick([&] { host->displayPosition(3.0); });
    EXPECT_FALSE(second->pushes().empty());

    transport->removeDisplay(second.get()); // unregistration 1
    transport->addDisplay(first.get());
    transport->removeDisplay(first.get()); // unregistration 2
    ASSERT_TRUE(passUntil([&] { return m_transport.displays().empty(); }));
    passFor(50ms);
    EXPECT_EQ(countOf(m_transport.log(), "removeDisplay"), 1u) << "taken back once";
    EXPECT_FALSE(shared->isRegistered());
    EXPECT_FALSE(RemoteTransportDisplay::current());
    shared = nullptr;

    transport->addDisplay(second.get()); // a new transport display
    ASSERT_TRUE(passUntil([&] { return m_transport.displays().size() == 1; }));
    EXPECT_EQ(countOf(m_transport.log(), "addDisplay"), 2u);
    transport->withdraw(); // as when its client goes: the local node lets it go
    transport = nullptr; // the adapter's end drops the display
    ASSERT_TRUE(passUntil([&] { return m_transport.displays().empty(); }));
}

// The end of the adapter drops every slave and display it registered, each once.
TEST_F(TransportBridgesConcurrency, TheAdaptersEndDropsEveryRegistration)
{
    auto transport = device();
    auto slaves = std::vector { makeObject<RecordingSlave>(), makeObject<RecordingSlave>() };
    auto display = makeObject<RecordingDisplay>();
    for (auto& slave : slaves)
        transport->addSlave(slave.get(), 1.0);
    transport->addDisplay(display.get());
    ASSERT_TRUE(passUntil([&] { return m_transport.displays().size() == 1; }));
    EXPECT_EQ(m_transport.slaves().size(), 2u);
    EXPECT_EQ(m_transport.referencesHeld(), 2u) << "the adapter's and the transport display's";

    transport->withdraw(); // as when its client goes: the local node lets it go
    transport = nullptr;
    EXPECT_TRUE(m_transport.slaves().empty());
    EXPECT_EQ(countOf(m_transport.log(), "removeSlave"), 2u);
    ASSERT_TRUE(passUntil([&] { return m_transport.displays().empty(); }));
    EXPECT_EQ(countOf(m_transport.log(), "removeDisplay"), 1u);
    EXPECT_EQ(m_transport.referencesHeld(), 0u);
}

// A proxy's end (told by its object) drops its slave and display: at once on the main thread, on
// the main thread's next pass when told on another thread (a failed send of the timer thread).
TEST_F(TransportBridgesConcurrency, AProxysEndDropsItsRegistrations)
{
    auto transport = device();
    auto slave = makeObject<RecordingSlave>();
    auto display = makeObject<RecordingDisplay>();
    transport->addSlave(slave.get(), 1.0);
    transport->addDisplay(display.get());
    slave->changed(IDependent::kMessageWillDestroy);
    EXPECT_EQ(transport->countSlaves(), 0u);
    EXPECT_TRUE(m_transport.slaves().empty());
    EXPECT_EQ(transport->countDisplays(), 1u);
    display->changed(IDependent::kMessageChanged);
    EXPECT_EQ(transport->countDisplays(), 1u) << "a change is no end";

    transport->addSlave(slave.get(), 1.0);
    std::thread elsewhere([&] {
        slave->changed(IDependent::kMessageWillDestroy);
        display->changed(IDependent::kMessageDestroyed);
    });
    elsewhere.join();
    EXPECT_EQ(transport->countSlaves(), 1u) << "not dropped off the main thread";
    ASSERT_TRUE(passUntil([&] { return transport->countSlaves() == 0 && transport->countDisplays() == 0; }));
    EXPECT_TRUE(m_transport.slaves().empty());
    ASSERT_TRUE(passUntil([&] { return m_transport.displays().empty(); }));
}

} // namespace
