#include "core/threads/FRwLock.h"
#include "core/threads/LockError.h"
#include "core/threads/RWLockRecursion.h"

#include "tests/core/LockErrorRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <pthread.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using TestSupport::LockErrorRecorder;

namespace {

// R lockRead, r unlockRead, W lockWrite, w unlockWrite.
void play(FRwLock& lock, std::string_view steps)
{
    for (const char step : steps) {
        switch (step) {
        case 'R':
            lock.lockRead();
            break;
        case 'r':
            lock.unlockRead();
            break;
        case 'W':
            lock.lockWrite();
            break;
        case 'w':
            lock.unlockWrite();
            break;
        default:
            FAIL() << "unknown step " << step;
        }
    }
}

// The code each step reported: '.' none, '1' kLockNotHeld, '3' kLockReadHeldForWrite, 'E' a
// system error number.
std::string playAndCollect(FRwLock& lock, std::string_view steps)
{
    std::string reported;
    for (const char step : steps) {
        LockErrorRecorder recorder;
        play(lock, std::string_view(&step, 1));
        const auto codes = recorder.codes();
        if (codes.size() > 1)
            return reported + "<more than one code>";
        if (codes.empty())
            reported += '.';
        else
            reported += codes.front() < 0 ? static_cast<char>('0' - codes.front()) : 'E';
    }
    return reported;
}

} // namespace

// Taking the system lock twice on one thread would report EDEADLK or hang; keeping it after the
// last level would make the closing write report EDEADLK.
TEST(PlatformRwLock, NestedLevelsTakeTheSystemLockOnceAndReleaseItAtTheLast)
{
    const std::vector<std::pair<const char*, const char*>> sequences {
        { "RRRrrr", "......" },
        { "RRrrr", "....1" },
        { "WWWwww", "......" },
        { "WWwww", "....1" },
        { "WRRrwr", "......" }, // read inside write, released in any order
        { "WRwrr", "....1" },
        { "WRrwWRwr", "........" },
        { "RWwrr", ".31.1" }, // no upgrade, and the refused write's release keeps the read held
        { "RWrw", ".3.1" },
        { "r", "1" },
        { "w", "1" },
    };
    for (const auto& [steps, reported] : sequences) {
        SCOPED_TRACE(steps);
        FRwLock lock("FRwLock", FRwLock::Kind::Platform);
        ASSERT_TRUE(lock.isValid());
        EXPECT_EQ(playAndCollect(lock, steps), reported);
        EXPECT_EQ(playAndCollect(lock, "Ww"), "..") << "the lock is free again";
    }
}

TEST(PlatformRwLock, AThreadHoldsAtMostSixteenLocksAndFreedEntriesAreReused)
{
    std::vector<std::unique_ptr<FRwLock>> locks;
    for (std::size_t i = 0; i <= RWLockRecursion::kMaxLocks; ++i)
        locks.push_back(std::make_unique<FRwLock>("FRwLock", FRwLock::Kind::Platform));
    FRwLock& seventeenth = *locks.back();

    LockErrorRecorder recorder;
    for (std::size_t i = 0; i < RWLockRecursion::kMaxLocks; ++i)
        play(*locks[i], i % 2 ? "W" : "R");
    EXPECT_THAT(recorder.codes(), IsEmpty());
    seventeenth.lockWrite();
    seventeenth.unlockWrite();
    EXPECT_THAT(recorder.codes(), ElementsAre(kLockTableFull, kLockNotHeld));

    locks[4]->unlockRead(); // frees an entry below the top
    play(seventeenth, "WRrw");
    seventeenth.lockWrite();
    locks[4]->lockRead();
    EXPECT_THAT(recorder.codes(), ElementsAre(kLockTableFull, kLockNotHeld, kLockTableFull));

    seventeenth.unlockWrite();
    for (std::size_t i = 0; i < RWLockRecursion::kMaxLocks; ++i)
        play(*locks[i], i % 2 ? "w" : "r");
    EXPECT_THAT(recorder.codes(), ElementsAre(kLockTableFull, kLockNotHeld, kLockTableFull, kLockNotHeld));
}

namespace {

// Runs in a fresh process, where no thread has made a record yet: with every thread-specific key
// taken, each call is refused with kLockNoThreadKey and nothing blocks.
[[noreturn]] void lockWithoutAThreadKey()
{
    pthread_key_t key;
    while (pthread_key_create(&key, nullptr) == 0) { }
    LockErrorRecorder recorder;
    FRwLock lock("FRwLock", FRwLock::Kind::Platform);
    play(lock, "WWwRrw");
    const bool allRefused = recorder.codes() == std::vector<std::int32_t>(6, kLockNoThreadKey);
    std::_Exit(allRefused ? 0 : 1);
}

} // namespace

TEST(PlatformRwLockDeathTest, WithoutAThreadKeyEveryCallReportsIt)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, not a fork of this one
    EXPECT_EXIT(lockWithoutAThreadKey(), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}
