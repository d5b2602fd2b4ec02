/*
 * Checks when a timer calls its callback, on which thread, and how stopping or releasing it ends
 * the calls. Each test runs the main run loop for a while and then looks at what a recording
 * callback noted. The callback is handed over as a plain pointer and declared before the timer, so
 * that it is destroyed after it.
 */
#include "core/threads/Timer.h"
#include "core/threads/ITimerCallback.h"

#include "platform/MainRunLoop.h"
#include "platform/MonotonicClock.h"
#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

using Platform::MainRunLoop;
using namespace std::chrono_literals;

namespace {

MainRunLoop& loop()
{
    return MainRunLoop::instance();
}

// Records each call: when it came (ms after the recorder was made), on which thread, from which
// timer; then does what the test asks.
class RecordingCallback : public ITimerCallback {
public:
    void onTimer(Timer* timer) override
    {
        // The call is noted before then runs, since then may stop or release the timer.
        callTimes.push_back(Platform::monotonicMs() - m_made);
        allOnMain = allOnMain && loop().isMainThread();
        // The pointer is kept without a reference and may outlive its timer, so use it for
        // comparison only.
        timers.push_back(timer);
        if (then)
            then(timer);
    }

    [[nodiscard]] std::size_t calls() const { return callTimes.size(); }

    std::vector<std::uint64_t> callTimes;
    std::vector<Timer*> timers;
    bool allOnMain = true;
    std::function<void(Timer*)> then;

private:
    const std::uint64_t m_made = Platform::monotonicMs();
};

} // namespace

TEST(Timer, CallsAboutEveryPeriodOnTheMainThread)
{
    RecordingCallback callback;
    auto timer = Timer::create(&callback, 120);
    ASSERT_TRUE(timer);
    EXPECT_STREQ(timer->getClassName(), "FObject");

    ASSERT_TRUE(loop().runUntil([&] { return callback.calls() >= 4; }, 10s));
    timer->stop();

    EXPECT_TRUE(callback.allOnMain);
    EXPECT_EQ(callback.timers, std::vector<Timer*>(callback.calls(), timer.get()));
    // The recorder starts its clock before the timer is created; the bound leaves 1 ms of slack.
    EXPECT_GE(callback.callTimes[0], 119u) << "the first call comes one period after creation";
    // Gaps may be shorter than a period when the earlier call came late: one due at 240 ms that
    // comes at 255 leaves 105 ms to the one due at 360.
    for (std::size_t i = 1; i < callback.calls(); ++i)
        EXPECT_GE(callback.callTimes[i] - callback.callTimes[i - 1], 100u) << "call " << i;
    // Firings keep to the schedule set at creation (missed ones are skipped, never made up), so
    // the n-th call cannot come before n periods have passed.
    EXPECT_GE(callback.callTimes[3], 4u * 120u - 1u);
}

TEST(Timer, StoppedTimerStaysSilentAndGoesQuietly)
{
    RecordingCallback callback;
    auto timer = Timer::create(&callback, 20);
    ASSERT_TRUE(timer);
    ASSERT_TRUE(loop().runUntil([&] { return callback.calls() >= 1; }, 5s));
    timer->stop();
    const std::size_t callsWhenStopped = callback.calls();
    loop().runFor(150ms);
    EXPECT_EQ(callback.calls(), callsWhenStopped);

    timer->stop(); // harmless twice
    EXPECT_EQ(TestSupport::countOf(timer), 1u) << "the run loop holds no reference";
    timer = nullptr; // destroying a stopped timer
    loop().runFor(50ms);
    EXPECT_EQ(callback.calls(), callsWhenStopped);
}

TEST(Timer, ReleasingTheLastReferenceStopsIt)
{
    RecordingCallback callback;
    {
        auto timer = Timer::create(&callback, 10);
        ASSERT_TRUE(timer);
    }
    // Ten periods pass here, so a timer still running would have called.
    loop().runFor(100ms);
    EXPECT_EQ(callback.calls(), 0u);
}

TEST(Timer, CallbackMayStopOrReleaseItsOwnTimer)
{
    RecordingCallback stopping;
    auto stopped = Timer::create(&stopping, 10);
    ASSERT_TRUE(stopped);
    stopping.then = [](Timer* timer) { timer->stop(); };

    RecordingCallback releasing;
    // After take no smart pointer releases the timer, so the release in the callback drops the
    // last reference while the timer's own call is still running.
    Timer* released = Timer::create(&releasing, 10).take(); // the callback owns this reference
    ASSERT_TRUE(released);
    releasing.then = [](Timer* timer) { timer->release(); };

    // About fifteen periods pass, so exactly one call each shows that stopping or releasing took
    // effect from within the first.
    loop().runFor(150ms);
    EXPECT_EQ(stopping.calls(), 1u);
    EXPECT_EQ(releasing.calls(), 1u);
}

TEST(Timer, CreationIsRefusedWithoutCallbackOrPeriod)
{
    RecordingCallback callback;
    EXPECT_FALSE(Timer::create(nullptr, 120));
    EXPECT_FALSE(Timer::create(&callback, 0)) << "a zero period would fire without pause";
}
