/*
 * Exercises an event whose signal is remembered until one wait consumes it. The single-threaded
 * tests use a zero time-out to probe for a pending signal without blocking. The concurrent ones
 * start waiters, give them time to block, signal, and count who came through. Sleeps only make it
 * likely that a thread is already waiting, so pass or fail is read from atomics and return values.
 */
#include "core/threads/FEvent.h"

#include "tests/core/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using TestSupport::Clock;
using TestSupport::eventually;
using TestSupport::msSince;

TEST(FEvent, SignalBeforeWaitLetsTheNextWaitPassAndIsConsumed)
{
    FEvent event;
    event.signal();
    event.wait();
    EXPECT_FALSE(event.waitTimeout(0)) << "the signal was consumed";
    event.signal();
    // The signal is already pending, so even an unlimited wait returns at once.
    EXPECT_TRUE(event.waitTimeout(FEvent::kInfinite));
}

TEST(FEvent, ResetDropsAPendingSignal)
{
    FEvent event;
    event.signal();
    event.reset();
    EXPECT_FALSE(event.waitTimeout(0));
}

TEST(FEvent, TimedWaitGivesUpAfterItsTimeOut)
{
    FEvent event;
    const auto start = Clock::now();
    EXPECT_FALSE(event.waitTimeout(60));
    EXPECT_GE(msSince(start), 60);
}

TEST(FEventConcurrency, SignalAllReleasesEveryWaiterAndLeavesNoSignal)
{
    FEvent event;
    // Raised just before the wait, so a count of 3 shows that the threads are running, not yet
    // that they are blocked.
    std::atomic<int> arriving = 0;
    std::atomic<int> released = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            ++arriving;
            event.wait();
            ++released;
        });
    ASSERT_TRUE(eventually([&] { return arriving.load() == 3; }));
    std::this_thread::sleep_for(100ms); // let all three reach the wait
    event.signalAll();
    const bool allReleased = eventually([&] { return released.load() == 3; });
    EXPECT_TRUE(allReleased);
    while (released.load() < 3) // do not leave a waiter behind when that failed
        event.signalAll();
    for (auto& waiter : waiters)
        waiter.join();
    // After a failure the loop above may have sent extra signals, so looking for a left-over one
    // would prove nothing.
    if (allReleased) {
        EXPECT_FALSE(event.waitTimeout(0)) << "the last waiter leaving resets the count";
    }
}

TEST(FEventConcurrency, SignalLetsOneOfTwoWaitersThrough)
{
    FEvent event;
    std::atomic<int> released = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            // The limit keeps the joins below from hanging if a signal gets lost.
            if (event.waitTimeout(3000))
                ++released;
        });
    std::this_thread::sleep_for(50ms);
    event.signal();
    ASSERT_TRUE(eventually([&] { return released.load() >= 1; }));
    std::this_thread::sleep_for(50ms);
    // The extra 50 ms give a wrongly released second waiter time to show up in the count.
    EXPECT_EQ(released.load(), 1);
    event.signal();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), 2);
}

TEST(FEventConcurrency, OneWaiterTimingOutLeavesTheOtherWaiting)
{
    FEvent event;
    std::atomic<bool> shortGaveUp = false;
    std::atomic<bool> longReleased = false;
    std::thread shortWaiter([&] { shortGaveUp = !event.waitTimeout(50); });
    // Far longer than the test takes, so a true result comes from the signal and not from the
    // clock.
    std::thread longWaiter([&] { longReleased = event.waitTimeout(20000); });
    shortWaiter.join();
    EXPECT_TRUE(shortGaveUp.load());
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(longReleased.load()) << "still waiting after the other one timed out";
    event.signal();
    longWaiter.join();
    EXPECT_TRUE(longReleased.load());
    EXPECT_FALSE(event.waitTimeout(0)) << "the released waiter consumed the signal";
}
