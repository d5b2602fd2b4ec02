/*
 * Drives the process's single run loop from the test thread and checks its timers, posted
 * callbacks and wake-ups. Callbacks run only while the test thread is inside runUntil or runFor,
 * so tests start or post work first, then turn the loop, then look at the counts. The later tests
 * have other threads post, start and stop at the same time, with atomics carrying state between
 * the threads. All tests share the loop, and callbacks capture test locals by reference, so a
 * timer must be stopped before those locals go.
 */
#include "platform/MainRunLoop.h"
#include "platform/MonotonicClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using Platform::MainRunLoop;
using TimerStop = MainRunLoop::TimerStop;
using namespace std::chrono_literals;

namespace {

// The tests count on the framework running their bodies on the main thread, because they turn this
// loop themselves.
MainRunLoop& loop()
{
    return MainRunLoop::instance();
}

} // namespace

TEST(MainRunLoop, TestThreadIsMainAndOthersAreNot)
{
    EXPECT_TRUE(loop().isMainThread());
    // Starts as true so that the test fails if the thread never writes its answer.
    bool otherIsMain = true;
    // Joining before the read orders the two accesses, which is why a plain bool will do.
    std::thread([&] { otherIsMain = loop().isMainThread(); }).join();
    EXPECT_FALSE(otherIsMain);
}

TEST(MainRunLoop, TimerFirstFiresOnePeriodAfterCreationOnTheMainThread)
{
    // Taken before the timer starts, so the measured time cannot come out shorter than the real
    // wait.
    const auto created = Platform::monotonicMs();
    // Only callbacks on this thread touch the list, and they run inside runUntil below, so it
    // needs no lock.
    std::vector<std::uint64_t> firings;
    bool allOnMain = true;
    const auto timer = loop().startTimer(120ms, [&] {
        firings.push_back(Platform::monotonicMs() - created);
        allOnMain = allOnMain && loop().isMainThread();
    });
    ASSERT_NE(timer, 0u);

    ASSERT_TRUE(loop().runUntil([&] { return firings.size() >= 3; }, 5s));
    EXPECT_EQ(loop().stopTimer(timer), TimerStop::Stopped);

    EXPECT_TRUE(allOnMain);
    // The bounds are 1 ms under one, two and three periods of 120 ms. There is no upper bound,
    // since a busy machine may fire late.
    EXPECT_GE(firings[0], 119u) << "a timer must not fire before its first period has passed";
    // The schedule is fixed: a late firing (a loaded machine) shortens the gap to the next one,
    // but no firing comes before its own period has passed.
    EXPECT_GE(firings[1], 239u);
    EXPECT_GE(firings[2], 359u);
}

TEST(MainRunLoop, StoppedTimerNeverFiresAgain)
{
    int fired = 0;
    const auto timer = loop().startTimer(10ms, [&] { ++fired; });
    ASSERT_TRUE(loop().runUntil([&] { return fired > 0; }, 2s));
    EXPECT_EQ(loop().stopTimer(timer), TimerStop::Stopped);
    // The timer may have fired more than once by now, so the count is compared with itself and not
    // with 1.
    const int firedWhenStopped = fired;
    // Six periods of the timer, enough for a firing that should not come to show.
    loop().runFor(60ms);
    EXPECT_EQ(fired, firedWhenStopped);
    EXPECT_EQ(loop().stopTimer(timer), TimerStop::Unknown) << "a stopped timer is unknown";
}

TEST(MainRunLoop, TimerStoppedByAnotherCallbackOfTheSameTurnDoesNotFire)
{
    int secondFired = 0;
    // Declared before the first timer so that its callback can capture it by reference. The id is
    // filled in before the loop turns, hence before that callback reads it.
    MainRunLoop::TimerId second = 0;
    // Later firings of the first find the second gone already.
    const auto first = loop().startTimer(20ms, [&] { static_cast<void>(loop().stopTimer(second)); });
    second = loop().startTimer(20ms, [&] { ++secondFired; });
    // Both timers fall due about 20 ms from now, usually in one turn, and the one started first is
    // expected to run first. A loop that gathered its due timers and called them without looking
    // again would still fire the second.
    loop().runFor(100ms);
    EXPECT_EQ(loop().stopTimer(first), TimerStop::Stopped);
    EXPECT_EQ(secondFired, 0);
}

TEST(MainRunLoop, MissedFiringsAreSkippedNotMadeUp)
{
    int fired = 0;
    const auto timer = loop().startTimer(50ms, [&] { ++fired; });
    std::this_thread::sleep_for(500ms); // the loop is busy elsewhere for ten periods
    ASSERT_TRUE(loop().runUntil([&] { return fired > 0; }, 5s));
    EXPECT_EQ(fired, 1) << "one turn fires a late timer once, not once per missed period";
    // Shorter than the period of 50 ms, so at most one regular firing falls into it. Together with
    // the first that makes 2; making up the missed periods would give about ten.
    loop().runFor(20ms);
    EXPECT_LE(fired, 2) << "the missed periods were made up in later turns";
    EXPECT_EQ(loop().stopTimer(timer), TimerStop::Stopped);
}

TEST(MainRunLoop, InvalidTimersAreRefused)
{
    // An id of 0 means that no timer was started, so a caller must check for it.
    EXPECT_EQ(loop().startTimer(0ms, [] {}), 0u);
    EXPECT_EQ(loop().startTimer(10ms, nullptr), 0u);
}

TEST(MainRunLoop, ExceptionInCallbackDoesNotLoseTheOthers)
{
    int ran = 0;
    // Throws an int, so a handler for std::exception alone would not catch it. It is posted first,
    // so the second callback runs only if the loop gets past it.
    loop().post([] { throw 1; });
    loop().post([&] { ++ran; });
    EXPECT_TRUE(loop().runUntil([&] { return ran == 1; }, 1s));
}

TEST(MainRunLoop, RunUntilReturnsAtItsDeadlineWhenThePredicateStaysFalse)
{
    const auto start = Platform::monotonicMs();
    EXPECT_FALSE(loop().runUntil([] { return false; }, 50ms));
    EXPECT_GE(Platform::monotonicMs() - start, 49u);
}

TEST(MainRunLoopConcurrency, WakeUpFromAnotherThreadEndsRunUntil)
{
    std::atomic<bool> done = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(20ms);
        // The flag is set before the wake-up. The other way round, the loop could wake, still find
        // it false and go back to waiting.
        done = true;
        loop().wakeUp();
    });
    const auto start = Platform::monotonicMs();
    EXPECT_TRUE(loop().runUntil([&] { return done.load(); }, 10s));
    // The flag is long set when the deadline of 10 s comes, so the result alone might hide a lost
    // wake-up; the elapsed time tells the two apart.
    EXPECT_LT(Platform::monotonicMs() - start, 5000u) << "the wake-up was not seen";
    worker.join();
}

TEST(MainRunLoopConcurrency, CallbacksPostedFromEightThreadsRunOnceEachInOrderOnMain)
{
    constexpr int threadCount = 8;
    constexpr int postsPerThread = 500;
    // Sized once here and then filled only by callbacks on the main thread, so the inner lists
    // need no lock.
    std::vector<std::vector<int>> seen(threadCount);
    std::atomic<int> offMain = 0;

    std::vector<std::thread> posters;
    for (int t = 0; t < threadCount; ++t)
        posters.emplace_back([&, t] {
            // The thread number and the counter are captured by value, because the posting thread
            // has moved on or ended when the callback runs.
            for (int i = 0; i < postsPerThread; ++i)
                loop().post([&, t, i] {
                    if (!loop().isMainThread())
                        ++offMain;
                    seen[t].push_back(i);
                });
        });
    // The loop does not turn until every thread has ended, so all 4000 callbacks pile up first. A
    // post that waited for its callback would hang here.
    for (auto& poster : posters)
        poster.join();

    // Asks for at least 500 from each thread; the exact count is checked after the extra turn,
    // which gives duplicates time to arrive.
    const auto allSeen = [&] {
        for (const auto& s : seen)
            if (s.size() < postsPerThread)
                return false;
        return true;
    };
    ASSERT_TRUE(loop().runUntil(allSeen, 10s));
    loop().runFor(10ms); // nothing may arrive twice

    EXPECT_EQ(offMain.load(), 0);
    for (int t = 0; t < threadCount; ++t) {
        ASSERT_EQ(seen[t].size(), std::size_t(postsPerThread)) << "thread " << t;
        for (int i = 0; i < postsPerThread; ++i)
            ASSERT_EQ(seen[t][i], i) << "thread " << t << " out of order";
    }
}

// Another thread stops a fast timer again and again while the main thread runs it: once stopTimer
// returns, the callback is not running and never starts again.
TEST(MainRunLoopConcurrency, AfterStopTimerReturnsTheCallbackNeitherRunsNorStartsAgain)
{
    constexpr int rounds = 40;
    std::atomic<bool> running = false;
    std::atomic<int> firings = 0;
    std::atomic<int> violations = 0;
    std::atomic<bool> finished = false;
    std::thread stopper([&] {
        for (int round = 0; round < rounds; ++round) {
            const int before = firings.load();
            const auto timer = loop().startTimer(1ms, [&] {
                // Set first and cleared last, with a sleep between, so that a stop often meets the
                // callback half-way and a stop that returned too early would see the flag.
                running = true;
                ++firings;
                std::this_thread::sleep_for(3ms);
                running = false;
            });
            // Stop it just as it is due, whether it has started yet or not.
            for (int spin = 0; firings.load() == before && spin < 2000; ++spin)
                std::this_thread::sleep_for(1us * (round % 3));
            // No bound is passed, and Stopped is expected whether the callback had started or not.
            // The pauses before this of 0, 1 or 2 microseconds, by round, vary the moment at which
            // the stop lands.
            EXPECT_EQ(loop().stopTimer(timer), TimerStop::Stopped);
            if (running.load())
                ++violations;
            // Counted only after the stop, since a firing before it is allowed. The wait that
            // follows is three periods long.
            const int afterStop = firings.load();
            std::this_thread::sleep_for(3ms);
            if (firings.load() != afterStop)
                ++violations;
        }
        finished = true;
        loop().wakeUp();
    });
    EXPECT_TRUE(loop().runUntil([&] { return finished.load(); }, 30s));
    stopper.join();
    // A round may stop its timer before the first firing, so only 20 firings in 40 rounds are
    // asked for.
    EXPECT_GE(firings.load(), rounds / 2) << "timers started from another thread fire while the loop waits";
    EXPECT_EQ(violations.load(), 0);
}

// A timer started from another thread while the loop waits with nothing due fires at its time,
// not when something else happens to wake the loop.
TEST(MainRunLoopConcurrency, ATimerStartedFromAnotherThreadShortensTheLoopsWait)
{
    std::atomic<int> fired = 0;
    std::atomic<MainRunLoop::TimerId> timer = 0;
    std::thread starter([&] {
        // Gives the main thread time to settle into its wait with no timer of this test due.
        std::this_thread::sleep_for(20ms);
        timer = loop().startTimer(10ms, [&] { ++fired; });
    });
    const auto start = Platform::monotonicMs();
    EXPECT_TRUE(loop().runUntil([&] { return fired.load() > 0; }, 10s));
    EXPECT_LT(Platform::monotonicMs() - start, 5000u) << "the new timer was not seen";
    // The callback can run before the starter has stored the id it got, so the id is read only
    // after the join.
    starter.join();
    EXPECT_EQ(loop().stopTimer(timer), TimerStop::Stopped);
}

// A callback that waits for the thread that stops its timer: stopTimer gives up at its bound and
// says so, the callback goes on to its end, the timer never fires again, and stopping it once more
// after the callback ended finds it gone.
TEST(MainRunLoopConcurrency, StopTimerWaitsForARunningCallbackOnlyUpToItsBound)
{
    // The flags make a fixed order: the callback starts, the first stop gives up, the callback
    // sees that and ends, then the second stop is made. Callback and first stop wait for each
    // other, and only the bound of 200 ms breaks the circle.
    std::atomic<bool> inCallback = false;
    std::atomic<bool> stopReturned = false;
    std::atomic<bool> sawStopReturn = false;
    std::atomic<bool> callbackEnded = false;
    std::atomic<int> firings = 0;
    std::atomic<bool> finished = false;
    const auto timer = loop().startTimer(5ms, [&] {
        // A second firing only counts itself and leaves the flags alone, so it shows in the count
        // without upsetting the order.
        if (++firings > 1)
            return;
        inCallback = true;
        // Waits for the stopping thread, bounded so that a stop that never returns fails the test.
        const auto deadline = Platform::monotonicMs() + 10000;
        while (!stopReturned.load() && Platform::monotonicMs() < deadline)
            std::this_thread::sleep_for(1ms);
        sawStopReturn = stopReturned.load();
        callbackEnded = true;
    });
    ASSERT_NE(timer, 0u);
    // Both results start with a value other than the expected one, so a stop that was never made
    // cannot pass.
    TimerStop firstStop = TimerStop::Stopped;
    TimerStop afterEnd = TimerStop::Stopped;
    std::uint64_t waitedMs = 0;
    std::thread stopper([&] {
        // Stopping earlier might find the timer idle, and then there would be no running callback
        // to wait for.
        while (!inCallback.load())
            std::this_thread::sleep_for(1ms);
        const auto start = Platform::monotonicMs();
        firstStop = loop().stopTimer(timer, 200ms);
        waitedMs = Platform::monotonicMs() - start;
        stopReturned = true;
        while (!callbackEnded.load())
            std::this_thread::sleep_for(1ms);
        afterEnd = loop().stopTimer(timer, 200ms);
        finished = true;
        loop().wakeUp();
    });
    EXPECT_TRUE(loop().runUntil([&] { return finished.load(); }, 30s));
    stopper.join();
    // Six periods of 5 ms, in which a timer that had survived its stop would fire.
    loop().runFor(30ms);
    EXPECT_EQ(firstStop, TimerStop::StillRunning);
    EXPECT_GE(waitedMs, 150u) << "it waited for the callback up to the bound";
    EXPECT_TRUE(sawStopReturn.load()) << "the stop waited for the callback that waited for it";
    EXPECT_EQ(afterEnd, TimerStop::Unknown) << "the timer went when its callback ended";
    EXPECT_EQ(firings.load(), 1) << "a stopped timer fired again";
}

// Stopping again while the callback still runs waits once more, and then finds it ended.
TEST(MainRunLoopConcurrency, StoppingAgainWaitsOnceMoreForTheRunningCallback)
{
    std::atomic<bool> inCallback = false;
    std::atomic<bool> release = false;
    std::atomic<bool> finished = false;
    std::atomic<int> firings = 0;
    const auto timer = loop().startTimer(5ms, [&] {
        ++firings;
        inCallback = true;
        const auto deadline = Platform::monotonicMs() + 10000;
        while (!release.load() && Platform::monotonicMs() < deadline)
            std::this_thread::sleep_for(1ms);
    });
    TimerStop first = TimerStop::Stopped;
    TimerStop second = TimerStop::Unknown;
    std::thread stopper([&] {
        while (!inCallback.load())
            std::this_thread::sleep_for(1ms);
        // Nothing has set the release flag yet, so this bound of 20 ms runs out while the callback
        // is still waiting.
        first = loop().stopTimer(timer, 20ms);
        // A third thread has to release the callback, because this one is about to block in the
        // second stop. The release comes after some 50 ms, well within that stop's 10 s.
        std::thread releaser([&] {
            std::this_thread::sleep_for(50ms);
            release = true;
        });
        second = loop().stopTimer(timer, 10s);
        releaser.join();
        finished = true;
        loop().wakeUp();
    });
    EXPECT_TRUE(loop().runUntil([&] { return finished.load(); }, 30s));
    stopper.join();
    EXPECT_EQ(first, TimerStop::StillRunning);
    // Stopped and not Unknown: the callback was still running when this second call began, while
    // in the test before it had already ended.
    EXPECT_EQ(second, TimerStop::Stopped);
    EXPECT_EQ(firings.load(), 1);
}
