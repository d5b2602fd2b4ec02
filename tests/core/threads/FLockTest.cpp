/*
 * Checks that the lock is recursive for the thread that owns it, shuts out other threads until
 * each hold is given back, and protects plain data under contention.
 */
#include "core/threads/FLock.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Needs a thread of its own, because the owner's tryLock would succeed by recursion. The same
// thread gives the lock back, and the join makes the plain bool readable afterwards.
bool tryLockFromOtherThread(FLock& lock)
{
    bool taken = false;
    std::thread([&] {
        taken = lock.tryLock();
        if (taken)
            lock.unlock();
    }).join();
    return taken;
}

} // namespace

TEST(FLockConcurrency, OwnerMayTakeItAgainAndOthersMayNotUntilFullyUnlocked)
{
    FLock lock;
    lock.lock();
    ASSERT_TRUE(lock.tryLock()) << "recursive for its owner";
    EXPECT_FALSE(tryLockFromOtherThread(lock));
    lock.unlock();
    EXPECT_FALSE(tryLockFromOtherThread(lock)) << "still held once";
    lock.unlock();
    EXPECT_TRUE(tryLockFromOtherThread(lock));
}

TEST(FLockConcurrency, AFormerOwnerIsNotTakenForTheOwnerOnceAnotherThreadHoldsIt)
{
    FLock lock;
    lock.lock();
    lock.unlock();
    std::promise<void> held;
    std::promise<void> done;
    std::thread other([&] {
        std::lock_guard locked(lock);
        held.set_value();
        done.get_future().wait();
    });
    held.get_future().wait();
    // This thread held the lock before. If its old ownership were still believed, the call would
    // pass as a recursive one while the other thread is inside.
    const bool taken = lock.tryLock();
    if (taken)
        lock.unlock();
    done.set_value();
    other.join();
    EXPECT_FALSE(taken);
}

TEST(FLockConcurrency, GuardsSharedDataAcrossThreads)
{
    FLock lock;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                // Taking it twice per round also tests nested holds under contention: the inner
                // guard's release must not let another thread in. The total is 4 * 20000 = 80000.
                std::lock_guard outer(lock);
                std::lock_guard inner(lock);
                ++counter;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
}
