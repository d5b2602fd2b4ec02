/*
 * Tests the read-write lock in both of its kinds: a suite run once per kind for correct use, and
 * separate tests for misuse of the platform kind. Correct use covers a writer that re-enters and
 * reads, readers that share, and writers that shut everyone out. Lock errors are gathered by a
 * recorder, which must stay empty in the first group and hold exactly one code in the second, so
 * each test checks both who gets in and what is reported.
 */
#include "core/threads/FRwLock.h"
#include "core/threads/LockError.h"

#include "tests/core/Eventually.h"
#include "tests/core/LockErrorRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using TestSupport::eventually;
using TestSupport::LockErrorRecorder;

namespace {

// Every behaviour below holds for both kinds; neither reports an error on correct use.
class FRwLockConcurrency : public ::testing::TestWithParam<FRwLock::Kind> {
protected:
    FRwLock lock { "FRwLock", GetParam() };
    LockErrorRecorder recorder;

    // Runs after each test body of the suite, so an error code reported during correct use fails
    // the test even if the locking itself worked.
    void TearDown() override { EXPECT_THAT(recorder.codes(), IsEmpty()); }
};

} // namespace

// Lets the test framework print the kind by name in its messages instead of as raw bytes or a
// number.
void PrintTo(FRwLock::Kind kind, std::ostream* out)
{
    *out << (kind == FRwLock::Kind::Counted ? "Counted" : "Platform");
}

TEST_P(FRwLockConcurrency, WriterReentersAndReadsWhileOthersWaitForEveryLevel)
{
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
    // The holds are given back out of order: read, write, read. Of two write and two read levels
    // one write level is left, and it alone must still keep the reader out.
    lock.unlockRead();
    lock.unlockWrite();
    lock.unlockRead();
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(otherRead.load()) << "one write level is still held";
    lock.unlockWrite();
    reader.join();
    EXPECT_TRUE(otherRead.load());
}

TEST_P(FRwLockConcurrency, ReadersShareAndAWriterWaitsForThemAll)
{
    std::atomic<int> reading = 0;
    std::atomic<bool> release = false;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            lock.lockRead();
            ++reading;
            while (!release.load())
                std::this_thread::sleep_for(1ms);
            // Lowered before the unlock, so a writer that is let in correctly must find 0.
            --reading;
            lock.unlockRead();
        });
    ASSERT_TRUE(eventually([&] { return reading.load() == 3; })) << "readers hold the lock together";

    std::atomic<bool> written = false;
    // Starts at -1 so that a writer that never ran cannot be mistaken for one that saw no readers.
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

TEST_P(FRwLockConcurrency, WritersExcludeEveryoneUnderLoad)
{
    // Plain variables on purpose: the lock alone has to order the accesses.
    long first = 0, second = 0; // a writer keeps them equal; readers must never see them differ
    std::atomic<int> tornReads = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                lock.lockWrite();
                lock.lockWrite();
                ++first;
                // At this point first is ahead of second by one. If the nested read lock, or its
                // release, opened the lock to readers, they would count a torn read.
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
    // 3 writers * 2000 rounds, each adding one.
    EXPECT_EQ(first, 6000);
    EXPECT_EQ(second, 6000);
}

// The last argument names the two runs by kind, so a failing test shows which lock it used.
INSTANTIATE_TEST_SUITE_P(BothKinds, FRwLockConcurrency,
    ::testing::Values(FRwLock::Kind::Counted, FRwLock::Kind::Platform),
    [](const auto& info) { return info.param == FRwLock::Kind::Counted ? "Counted" : "Platform"; });

TEST(PlatformRwLockConcurrency, AThreadEndingWhileHoldingALockReportsItOnce)
{
    // Never destroyed: a thread that no longer exists holds it.
    static FRwLock* const abandoned = new FRwLock("FRwLock", FRwLock::Kind::Platform);
    FRwLock released("FRwLock", FRwLock::Kind::Platform);
    LockErrorRecorder recorder;

    std::thread([&] {
        released.lockWrite();
        released.unlockWrite();
    }).join();
    // A thread that gave back what it took ends without a report; this is the baseline for the
    // next step.
    EXPECT_THAT(recorder.codes(), IsEmpty());

    std::thread([&] {
        // Two read levels stay open when the thread ends, yet one code is expected: the report is
        // per lock, not per level. The balanced use of the other lock must add nothing.
        abandoned->lockRead();
        abandoned->lockRead();
        released.lockWrite();
        released.unlockWrite();
    }).join();
    EXPECT_THAT(recorder.codes(), ElementsAre(kLockNotHeld));

    released.lockWrite(); // the ended thread's balanced holds left nothing behind
    released.unlockWrite();
    EXPECT_THAT(recorder.codes(), ElementsAre(kLockNotHeld));
}

TEST(PlatformRwLockConcurrency, OnlyTheHoldingThreadReleasesItsHold)
{
    FRwLock lock("FRwLock", FRwLock::Kind::Platform);
    LockErrorRecorder recorder;
    lock.lockWrite();
    std::atomic<bool> read = false;
    std::thread other([&] {
        // This thread holds nothing, so the call has to be reported and leave the main thread's
        // write in place. The lockRead that follows then blocks until the real holder unlocks.
        lock.unlockWrite();
        lock.lockRead();
        read = true;
        lock.unlockRead();
    });
    // The recorded error shows that the foreign unlock has been tried; only from then on does it
    // mean something that the read has not happened.
    ASSERT_TRUE(eventually([&] { return !recorder.codes().empty(); }));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(read.load()) << "the other thread's release must not free this thread's write";
    lock.unlockWrite();
    other.join();
    EXPECT_TRUE(read.load());
    EXPECT_THAT(recorder.codes(), ElementsAre(kLockNotHeld));
}
