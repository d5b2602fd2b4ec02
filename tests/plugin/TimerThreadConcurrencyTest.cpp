#include "plugin/TimerThread.h"

#include "services/MainThreadPass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace RemoteVUX;
using namespace std::chrono_literals;

// Threads of this process whose system name is the timer thread's (cut to 15 bytes).
int timerThreads()
{
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return -1;
    while (dirent* entry = ::readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == std::string(TimerThread::kThreadName).substr(0, 15))
            ++count;
    }
    ::closedir(tasks);
    return count;
}

// Stands in for the main thread until the released timer thread is joined and gone.
bool passUntilNoTimerThread()
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        Services::runMainThreadPass();
        if (timerThreads() == 0)
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Appends its letter to a shared log on every tick.
class LoggingCallback final : public ITimerCallback {
public:
    LoggingCallback(char letter, std::string& log, std::mutex& lock)
        : m_letter(letter)
        , m_log(log)
        , m_lock(lock)
    { }
    void onTimer() override
    {
        std::lock_guard locked(m_lock);
        m_log += m_letter;
    }
    void timerStopped() override { ++stops; }
    std::atomic<int> stops { 0 };

private:
    char m_letter;
    std::string& m_log;
    std::mutex& m_lock;
};

class TimerThreadConcurrency : public ::testing::Test {
protected:
    void TearDown() override
    {
        TimerThread::stopAll();
        EXPECT_TRUE(passUntilNoTimerThread());
    }

    // Waits until the log holds the text at least count times.
    bool waitForLog(const std::string& text, int count)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard locked(m_lock);
                int found = 0;
                for (std::size_t at = m_log.find(text); at != std::string::npos; at = m_log.find(text, at + 1))
                    ++found;
                if (found >= count)
                    return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    std::string takeLog()
    {
        std::lock_guard locked(m_lock);
        return std::exchange(m_log, std::string());
    }

    std::mutex m_lock;
    std::string m_log;
};

// Whole ticks of the pattern, once the partial first and last ticks are cut off at the marker.
std::string wholeTicks(const std::string& log, char lastOfTick)
{
    const std::size_t first = log.find(lastOfTick);
    const std::size_t last = log.rfind(lastOfTick);
    if (first == std::string::npos || first == last)
        return {};
    return log.substr(first + 1, last - first);
}

TEST_F(TimerThreadConcurrency, ACallbackAddedTwiceRunsTwiceATick)
{
    LoggingCallback twice('A', m_log, m_lock);
    LoggingCallback once('C', m_log, m_lock);
    TimerThread::addCallback(&twice);
    TimerThread::addCallback(&twice);
    TimerThread::addCallback(&once);
    EXPECT_TRUE(TimerThread::isRunning());
    ASSERT_TRUE(waitForLog("C", 5));
    std::string ticks = wholeTicks(takeLog(), 'C');
    ASSERT_FALSE(ticks.empty());
    for (std::size_t i = 0; i < ticks.size(); i += 3)
        EXPECT_EQ(ticks.substr(i, 3), "AAC") << ticks;

    // One removal takes one entry away; an unknown callback changes nothing.
    TimerThread::removeCallback(&twice);
    LoggingCallback stranger('X', m_log, m_lock);
    TimerThread::removeCallback(&stranger);
    takeLog();
    ASSERT_TRUE(waitForLog("AC", 5));
    ticks = wholeTicks(takeLog(), 'C');
    for (std::size_t i = 0; i < ticks.size(); i += 2)
        EXPECT_EQ(ticks.substr(i, 2), "AC") << ticks;

    // The last removal lets the thread go: the main-thread pass joins it.
    TimerThread::removeCallback(&twice);
    TimerThread::removeCallback(&once);
    EXPECT_FALSE(TimerThread::isRunning());
    EXPECT_TRUE(passUntilNoTimerThread());
    EXPECT_EQ(twice.stops.load() + once.stops.load(), 0); // removal does not tell timerStopped
}

// Busy in every tick, and notes a call that comes after stopAll returned.
class BusyCallback final : public ITimerCallback {
public:
    void onTimer() override
    {
        inTick.store(true);
        if (stopped.load())
            lateCalls.fetch_add(1);
        std::this_thread::sleep_for(1ms);
        ticks.fetch_add(1);
    }
    void timerStopped() override { stops.fetch_add(1); }

    std::atomic<bool> inTick { false };
    std::atomic<bool> stopped { false };
    std::atomic<int> ticks { 0 };
    std::atomic<int> lateCalls { 0 };
    std::atomic<int> stops { 0 };
};

TEST_F(TimerThreadConcurrency, StopAllWhileTickingForgetsEveryCallbackAtOnce)
{
    for (int round = 0; round < 5; ++round) {
        std::vector<BusyCallback> callbacks(4);
        for (BusyCallback& callback : callbacks)
            TimerThread::addCallback(&callback);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!callbacks[2].inTick.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(callbacks[2].inTick.load());
        TimerThread::stopAll();
        for (BusyCallback& callback : callbacks)
            callback.stopped.store(true);
        EXPECT_FALSE(TimerThread::isRunning());
        ASSERT_TRUE(passUntilNoTimerThread());
        for (const BusyCallback& callback : callbacks) {
            EXPECT_EQ(callback.stops.load(), 1);
            EXPECT_EQ(callback.lateCalls.load(), 0);
        }
        // Nothing is left to remove.
        TimerThread::removeCallback(&callbacks[0]);
        TimerThread::stopAll();
    }
}

// Records each step of a tick around the callbacks.
class RecordingBatches final : public ITimerNodeBatches {
public:
    RecordingBatches(std::string& log, std::mutex& lock)
        : m_log(log)
        , m_lock(lock)
    { }
    void lockNodes() override { note('L'); }
    void openBatches() override { note('O'); }
    void closeBatches() override { note('S'); }
    void unlockNodes() override { note('U'); }

private:
    void note(char step)
    {
        std::lock_guard locked(m_lock);
        m_log += step;
    }
    std::string& m_log;
    std::mutex& m_lock;
};

TEST_F(TimerThreadConcurrency, EveryTickRunsInsideOneBatchPerNode)
{
    RecordingBatches batches(m_log, m_lock);
    LoggingCallback first('a', m_log, m_lock);
    LoggingCallback second('b', m_log, m_lock);
    // Both callbacks are in before the seam, so that every batched tick calls both.
    TimerThread::addCallback(&first);
    TimerThread::addCallback(&second);
    TimerThread::installNodeBatches(&batches);
    ASSERT_TRUE(waitForLog("LOabSU", 4));
    TimerThread::uninstallNodeBatches(&batches);
    std::string log = takeLog();
    const std::string ticks = log.substr(log.find('L'), log.rfind('U') - log.find('L') + 1);
    for (std::size_t i = 0; i < ticks.size(); i += 6)
        EXPECT_EQ(ticks.substr(i, 6), "LOabSU") << ticks;

    // Without the seam, ticks call the callbacks alone.
    ASSERT_TRUE(waitForLog("abab", 1));
    log = takeLog();
    EXPECT_EQ(log.find_first_of("LOSU"), std::string::npos) << log;
    TimerThread::removeCallback(&first);
    TimerThread::removeCallback(&second);
}

TEST_F(TimerThreadConcurrency, StopAllWithoutAThreadDoesNothing)
{
    EXPECT_FALSE(TimerThread::isRunning());
    TimerThread::stopAll();
    LoggingCallback callback('A', m_log, m_lock);
    TimerThread::removeCallback(&callback);
    EXPECT_EQ(callback.stops.load(), 0);
    EXPECT_EQ(timerThreads(), 0);
}

} // namespace
