/*
 * Tests a counting semaphore whose signal adds to the count when positive and wakes the present
 * waiters, keeping nothing, when zero or negative. A wait answers true if it got through and false
 * on time-out or on an invalid semaphore; -1 waits without limit. The concurrent tests cover
 * waking all, waking one by one, the combined signal-and-wait call, and a producer and consumer
 * balance that must end at zero.
 */
#include "core/threads/FSemaphore.h"

#include "tests/core/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using TestSupport::Clock;
using TestSupport::eventually;
using TestSupport::msSince;

TEST(FSemaphore, ZeroTimeOutTakesOnlyWhatIsThere)
{
    FSemaphore empty(0);
    EXPECT_TRUE(empty.isValid());
    EXPECT_FALSE(empty.wait(0));

    FSemaphore two(2);
    EXPECT_TRUE(two.wait(0));
    EXPECT_TRUE(two.wait(0));
    EXPECT_FALSE(two.wait(0));

    two.signal(3); // kept for later waits
    EXPECT_TRUE(two.wait(0));
    // The count runs 3, 2, 1, 0 over these waits. One unit is there each time, so neither the
    // unlimited nor the timed wait blocks.
    EXPECT_TRUE(two.wait(-1));
    EXPECT_TRUE(two.wait(100));
    EXPECT_FALSE(two.wait(0));
}

TEST(FSemaphore, TimedWaitGivesUpAfterItsTimeOut)
{
    FSemaphore semaphore(0);
    const auto start = Clock::now();
    EXPECT_FALSE(semaphore.wait(60));
    EXPECT_GE(msSince(start), 60);
}

TEST(FSemaphore, WakeAllWithNobodyWaitingKeepsNothing)
{
    FSemaphore semaphore(0);
    // With a count kept by mistake, the zero wait below would succeed.
    semaphore.signal(0);
    semaphore.signal(-5);
    EXPECT_FALSE(semaphore.wait(0));
}

TEST(FSemaphore, NegativeInitialCountMakesAnInvalidSemaphore)
{
    FSemaphore invalid(-1);
    EXPECT_FALSE(invalid.isValid());
    // Signalling an invalid semaphore does not repair it: the waits after it still fail.
    invalid.signal(5);
    EXPECT_FALSE(invalid.wait(0));
    EXPECT_FALSE(invalid.wait(-1)) << "fails at once instead of waiting for ever";
    FSemaphore other(0);
    EXPECT_FALSE(invalid.waitAndSignal(other));
}

TEST(FSemaphoreConcurrency, SignalZeroWakesEveryWaiter)
{
    FSemaphore semaphore(0);
    std::atomic<int> arriving = 0, released = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            ++arriving;
            if (semaphore.wait(20000))
                ++released;
        });
    ASSERT_TRUE(eventually([&] { return arriving.load() == 4; }));
    // The counter is raised before the wait, and a wake-all is not kept for late arrivals, so the
    // threads need time to block.
    std::this_thread::sleep_for(100ms);
    semaphore.signal(0);
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), 4);
    EXPECT_FALSE(semaphore.wait(0));
}

TEST(FSemaphoreConcurrency, EachSignalLetsOneWaiterThrough)
{
    FSemaphore semaphore(0);
    std::atomic<int> released = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (semaphore.wait(20000))
                ++released;
        });
    // No pause is needed first: a positive signal is kept, so a waiter that arrives later still
    // finds its unit. Two of the three get through and the third stays blocked until the next
    // signal.
    semaphore.signal(2);
    ASSERT_TRUE(eventually([&] { return released.load() == 2; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(released.load(), 2);
    semaphore.signal(1);
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), 3);
    EXPECT_FALSE(semaphore.wait(0));
}

TEST(FSemaphoreConcurrency, WaitAndSignalNeverMissesAWakeAllSentBack)
{
    // The peer spins for our signal and wakes every waiter of ours the moment it arrives.
    // Signalling first and only then starting to wait would often miss that wake-up and hang.
    FSemaphore ours(0), theirs(0);
    constexpr int kRounds = 2000;
    auto peer = std::async(std::launch::async, [&] {
        // Lets the peer end by itself if the caller stops signalling, as its future would
        // otherwise block the test.
        const auto deadline = Clock::now() + 60s;
        for (int i = 0; i < kRounds; ++i) {
            while (!theirs.wait(0))
                if (Clock::now() > deadline)
                    return false;
            ours.signal(0);
        }
        return true;
    });
    auto caller = std::async(std::launch::async, [&] {
        // Each round sends the peer one signal and then needs one wake-up in return, so a single
        // missed wake-up stops both sides.
        for (int i = 0; i < kRounds; ++i)
            if (!ours.waitAndSignal(theirs))
                return false;
        return true;
    });
    const bool finished = caller.wait_for(60s) == std::future_status::ready;
    EXPECT_TRUE(finished) << "a wake-all was missed";
    // A positive signal is kept, so 2000 units are enough for whatever rounds the caller still has
    // to wait through.
    while (caller.wait_for(1ms) != std::future_status::ready) // unblock a failed run
        ours.signal(kRounds);
    EXPECT_TRUE(caller.get());
    EXPECT_TRUE(peer.get());
}

TEST(FSemaphoreConcurrency, ProducersAndConsumersBalance)
{
    FSemaphore items(0);
    std::atomic<int> consumed = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                items.signal(1);
        });
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                if (items.wait(20000))
                    ++consumed;
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Four producers send 500 units each and four consumers take as many: 4 * 500 = 2000, with
    // nothing left over.
    EXPECT_EQ(consumed.load(), 2000);
    EXPECT_FALSE(items.wait(0));
}
