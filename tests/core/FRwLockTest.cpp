/*
 * Tests FRwLock with real threads: re-entry by the writer, sharing among readers, and exclusion
 * under load. Threads report through atomics, so the test can see who got in without taking the
 * lock itself. Where a thread must still be blocked, the test sleeps briefly and checks that
 * nothing happened, since polling cannot show an absence.
 */
#include "core/FRwLock.h"

#include "tests/core/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using TestSupport::eventually;

TEST(FRwLockConcurrency, WriterReentersAndReadsWhileOthersWaitForEveryLevel)
{
    FRwLock lock;
    EXPECT_TRUE(lock.isValid());
    lock.lockWrite();
    lock.lockRead();
    lock.lockWrite(); // also after taking a read lock: the writer never waits for itself
    lock.lockRead();

    std::atomic<bool> otherRead = false;
    std::thread reader([&] {
        lock.lockRead();
        otherRead = true;
        lock.unlockRead();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(otherRead.load());
    // Two write and two read levels are held. These three releases, in mixed order, leave one
    // write level, which must still keep the reader out.
    lock.unlockRead();
    lock.unlockWrite();
    lock.unlockRead();
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(otherRead.load()) << "one write level is still held";
    lock.unlockWrite();
    reader.join();
    EXPECT_TRUE(otherRead.load());
}

TEST(FRwLockConcurrency, ReadersShareAndAWriterWaitsForThemAll)
{
    FRwLock lock;
    std::atomic<int> reading = 0;
    std::atomic<bool> release = false;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            lock.lockRead();
            ++reading;
            // Each reader keeps its lock until told to let go, so a count of three proves that
            // they hold it at the same time.
            while (!release.load())
                std::this_thread::sleep_for(1ms);
            // The count drops before the unlock. The other way round, the writer could get in and
            // still see a reader counted.
            --reading;
            lock.unlockRead();
        });
    ASSERT_TRUE(eventually([&] { return reading.load() == 3; })) << "readers hold the lock together";

    std::atomic<bool> written = false;
    // Starts at -1, so the expected 0 can only come from the writer.
    std::atomic<int> readersSeenByWriter = -1;
    std::thread writer([&] {
        lock.lockWrite();
        readersSeenByWriter = reading.load();
        written = true;
        lock.unlockWrite();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(written.load());
    release = true;
    for (auto& reader : readers)
        reader.join();
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_EQ(readersSeenByWriter.load(), 0);
}

TEST(FRwLockConcurrency, WritersExcludeEveryoneUnderLoad)
{
    FRwLock lock;
    long first = 0, second = 0; // a writer keeps them equal; readers must never see them differ
    std::atomic<int> tornReads = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                lock.lockWrite();
                lock.lockWrite();
                // The two counters differ between the increments, so a reader let in at this point
                // would count a torn read.
                ++first;
                lock.lockRead();
                ++second;
                lock.unlockRead();
                lock.unlockWrite();
                lock.unlockWrite();
            }
        });
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                lock.lockRead();
                if (first != second)
                    ++tornReads;
                lock.unlockRead();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(tornReads.load(), 0);
    // Three writers with 2000 rounds each make 6000; a lower sum would mean that two writers
    // overlapped and lost an increment.
    EXPECT_EQ(first, 6000);
    EXPECT_EQ(second, 6000);
}
