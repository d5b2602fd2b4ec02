// The stand-in host's transport on its own: the engine moves the position and calls slaves and
// displays on its thread only, cycles, refuses bad positions; the console's transport commands.
#include "host/HostTransport.h"
#include "host/HostUpdateHandler.h"
#include "host/TransportCommands.h"
#include "platform/MainRunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Writes each call with the thread it came on.
class RecordingSlave final : public IHostTransportSlave, public IHostTransportDisplay {
public:
    void transportStarted() override { note("started"); }
    void transportStopped() override { note("stopped"); }
    void transportLocated(double position) override { note("located " + std::to_string(position)); }
    void loopChanged(double start, double end, double) override
    {
        // std::to_string writes six decimals, so setLoop(1.0, 2.0) is recorded as "loop 1.000000
        // 2.000000". The third argument is not recorded.
        note("loop " + std::to_string(start) + " " + std::to_string(end));
    }
    void cycleJumped() override { note("jumped"); }
    // The value the tests look for in slaveValues() and in the console's "slaves 1 (2.5)".
    double getRegistrationValue() override { return 2.5; }
    void displayPosition(double position) override
    {
        // Positions stay out of m_calls, so a test can compare the slave's calls exactly however
        // many positions came in between.
        std::lock_guard locked(m_lock);
        m_positions.push_back(position);
        m_threads.push_back(std::this_thread::get_id());
    }

    std::vector<std::string> calls()
    {
        // A copy made under the lock: the test can walk it while the engine's thread goes on
        // appending.
        std::lock_guard locked(m_lock);
        return m_calls;
    }
    std::vector<double> positions()
    {
        std::lock_guard locked(m_lock);
        return m_positions;
    }
    std::vector<std::thread::id> threads()
    {
        std::lock_guard locked(m_lock);
        return m_threads;
    }

private:
    void note(std::string call)
    {
        std::lock_guard locked(m_lock);
        m_calls.push_back(std::move(call));
        m_threads.push_back(std::this_thread::get_id());
    }
    // Guards the three lists, written on the engine's thread and read on the test's.
    std::mutex m_lock;
    std::vector<std::string> m_calls;
    std::vector<double> m_positions;
    std::vector<std::thread::id> m_threads;
};

// Polls every 5 ms for up to 5 s. The condition is asked once more at the end, so one that came
// true during the last sleep still counts.
bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return condition();
}

class HostTransportConcurrency : public ::testing::Test {
protected:
    ~HostTransportConcurrency() override
    {
        // Shut down first, then the run loop gets its turn while transport and handler both still
        // exist. The handler goes last because the transport was made with it.
        m_transport->shutDown();
        // The values' changes told later are told now (each holds its value until then).
        Platform::MainRunLoop::instance().runFor(20ms);
        m_transport->release();
        m_handler->release();
    }
    // Declared before m_transport, whose initializer reads it: members are initialized in
    // declaration order.
    HostUpdateHandler* m_handler = new HostUpdateHandler;
    HostTransport* m_transport = new HostTransport(m_handler);
};

// Start, locate, loop and stop reach a slave in order on the engine's thread; a display sees the
// position move while playing and hold while stopped.
TEST_F(HostTransportConcurrency, EngineTellsSlavesAndDisplaysOnItsOwnThread)
{
    RecordingSlave observer;
    m_transport->addSlave(&observer);
    m_transport->addDisplay(&observer);
    EXPECT_EQ(m_transport->slaveValues(), std::vector<double> { 2.5 });
    EXPECT_EQ(m_transport->countDisplays(), 1u);

    EXPECT_TRUE(m_transport->start());
    EXPECT_TRUE(m_transport->start()) << "already playing: no second notice";
    // Five positions show that the engine is playing before the locate, and give the comparison of
    // neighbours below something to compare.
    ASSERT_TRUE(eventually([&] { return observer.positions().size() >= 5; }));
    m_transport->setPosition(10.0);
    m_transport->setLoop(1.0, 2.0);
    EXPECT_TRUE(m_transport->stop());
    // The calls arrive on another thread, after the methods here may have returned. Waiting for
    // four and then comparing the whole list also shows up a second "started".
    ASSERT_TRUE(eventually([&] { return observer.calls().size() >= 4; }));
    EXPECT_EQ(observer.calls(),
        (std::vector<std::string> { "started", "located 10.000000", "loop 1.000000 2.000000", "stopped" }));
    // The list holds the threads of slave calls and display calls alike, so both are checked.
    for (std::thread::id thread : observer.threads())
        EXPECT_NE(thread, std::this_thread::get_id()) << "only the engine's thread calls";

    const std::vector<double> moving = observer.positions();
    for (std::size_t i = 1; i < moving.size(); ++i)
        EXPECT_NE(moving[i], moving[i - 1]) << "a display is told new positions only";
    // Lets a position already on its way arrive before the count is taken; the next 200 ms must
    // then add none.
    std::this_thread::sleep_for(100ms);
    const std::size_t settled = observer.positions().size();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(observer.positions().size(), settled) << "nothing while stopped";
    // Cycle was not switched on, so the loop from 1 to 2 does not pull the position back from 10.
    EXPECT_GE(m_transport->getPosition(), 10.0);

    m_transport->removeSlave(&observer);
    m_transport->removeDisplay(&observer);
    EXPECT_TRUE(m_transport->slaveValues().empty());
    // Counts slave calls only; positions are not among them. A slave still registered would add
    // "started" after the next start.
    const std::size_t told = observer.calls().size();
    static_cast<void>(m_transport->start());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(observer.calls().size(), told) << "taken back: called no more";
}

// With cycle on, playing past the loop end jumps back to the loop start and tells the slave.
TEST_F(HostTransportConcurrency, CyclePlaysTheLoop)
{
    RecordingSlave observer;
    m_transport->addSlave(&observer);
    // A loop of 0.2 s, short enough for several jumps within the 5 s that eventually() waits.
    m_transport->setLoop(0.0, 0.2);
    m_transport->setCycle(true);
    EXPECT_TRUE(m_transport->isCycle());
    static_cast<void>(m_transport->start());
    ASSERT_TRUE(eventually([&] {
        const std::vector<std::string> calls = observer.calls();
        // Two jumps, so that the cycle is seen to repeat and not just to happen once.
        return std::count(calls.begin(), calls.end(), "jumped") >= 2;
    }));
    static_cast<void>(m_transport->stop());
    EXPECT_LT(m_transport->getPosition(), 0.2);
    m_transport->removeSlave(&observer);
}

// Bad positions and ranges change nothing; the named values read the transport and set it.
TEST_F(HostTransportConcurrency, RefusesBadInputAndServesItsValues)
{
    m_transport->setPosition(4.0);
    // A negative number, NaN and infinity. NaN needs its own case because every ordered comparison
    // with it is false, so a plain "less than zero" test lets it through.
    for (double bad : { -1.0, std::nan(""), 1.0 / 0.0 })
        m_transport->setPosition(bad);
    m_transport->setLoop(3.0, 1.0);
    m_transport->setTempo(0.0);
    // Still the 4.0 set first; loop start and tempo still have the values a new transport begins
    // with.
    EXPECT_EQ(m_transport->getPosition(), 4.0);
    EXPECT_EQ(m_transport->getLoopStart(), 0.0);
    EXPECT_EQ(m_transport->getTempo(), 120.0);

    IValue2* cycle = m_transport->getValue("cycle");
    ASSERT_NE(cycle, nullptr);
    cycle->setValue(3);
    EXPECT_TRUE(m_transport->isCycle()) << "any value but 0 switches it on";
    EXPECT_EQ(cycle->getValue(), 1);
    // The reference from getValue is given back by the caller, as is the one queryInterface hands
    // out below.
    cycle->release();

    IValue2* time = m_transport->getValue("time");
    ASSERT_NE(time, nullptr);
    // Sized by the interface's own constant and zeroed, so the text read from it ends even if
    // nothing is written.
    char16_t text[IParameter::kTextUnits] = {};
    time->getText(text);
    EXPECT_EQ(std::u16string(text), u"0:04.000");
    void* hostTime = nullptr;
    ASSERT_EQ(time->queryInterface(IHostTime::iid, &hostTime), kResultOk);
    // Setting through the interface moves the transport itself, as the position read next shows.
    static_cast<IHostTime*>(hostTime)->setTime(false, 65.25);
    static_cast<IHostTime*>(hostTime)->release();
    EXPECT_EQ(m_transport->getPosition(), 65.25);
    time->release();

    IValue2* bars = m_transport->getValue("time2");
    ASSERT_NE(bars, nullptr);
    void* none = nullptr;
    EXPECT_EQ(bars->queryInterface(IHostTime::iid, &none), kNoInterface) << "only the position value is a time";
    bars->release();
    // Tempo has its own getter but is not among the named values; an unknown name and a null name
    // both give null.
    EXPECT_EQ(m_transport->getValue("tempo"), nullptr);
    EXPECT_EQ(m_transport->findValue(nullptr), nullptr);
}

TEST(HostTransportText, TimeAndBars)
{
    EXPECT_EQ(HostTransport::timeText(0.0), "0:00.000");
    EXPECT_EQ(HostTransport::timeText(65.25), "1:05.250");
    // A negative time is shown as zero, without a sign.
    EXPECT_EQ(HostTransport::timeText(-3.0), "0:00.000");
    EXPECT_EQ(HostTransport::barsText(0.0, 120.0), "1.1.1");
    EXPECT_EQ(HostTransport::barsText(2.0, 120.0), "2.1.1") << "four beats at 120 make two seconds";
    // 0.625 s at 120 beats a minute is 1.25 beats: one whole beat leads to beat 2, and the
    // remaining quarter to its second part. Bars, beats and parts count from 1.
    EXPECT_EQ(HostTransport::barsText(0.625, 120.0), "1.2.2");
}

// The console's transport commands act and print the state; anything else prints the usage.
TEST_F(HostTransportConcurrency, ConsoleCommandsActAndShowTheState)
{
    // A command that is not the transport's gives no value at all, unlike a bad transport command,
    // which gives the usage text.
    EXPECT_FALSE(TransportCommands::run(*m_transport, "value").has_value());
    RecordingSlave observer;
    m_transport->addSlave(&observer);
    const std::string state = TransportCommands::run(*m_transport, "transport").value();
    EXPECT_NE(state.find("transport: stopped at 0:00.000 (1.1.1)"), std::string::npos) << state;
    // The observer was added as a slave only, so the displays stay at 0.
    EXPECT_NE(state.find("; slaves 1 (2.5); displays 0\n"), std::string::npos) << state;
    EXPECT_NE(
        TransportCommands::run(*m_transport, "transport locate 2.5").value().find("at 0:02.500"), std::string::npos);
    EXPECT_NE(
        TransportCommands::run(*m_transport, "transport metronome on").value().find("metronome on"), std::string::npos);
    EXPECT_TRUE(m_transport->isMetronomeOn());
    EXPECT_NE(TransportCommands::run(*m_transport, "transport start").value().find("playing"), std::string::npos);
    EXPECT_NE(TransportCommands::run(*m_transport, "transport stop").value().find("stopped"), std::string::npos);
    // One case for each refusal: negative position, no number, loop end before its start, neither
    // on nor off, zero tempo, unknown word. Only the beginning of the answer is compared.
    for (const char* bad : { "transport locate -1", "transport locate x", "transport loop 3 1", "transport cycle maybe",
             "transport tempo 0", "transport jump" })
        EXPECT_EQ(TransportCommands::run(*m_transport, bad).value().rfind("usage: transport", 0), 0u) << bad;
    // The refused locates left the position alone. It was 2.5 before the short play, which may
    // have moved it on, hence no exact value.
    EXPECT_EQ(m_transport->getPosition() >= 2.5, true);
    // The fixture's transport outlives this local observer, so the observer is taken back before
    // it goes.
    m_transport->removeSlave(&observer);
}

} // namespace
