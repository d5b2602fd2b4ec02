/*
 * Checks that a static switch is off while a suspender exists, and that timers make no calls
 * during that time. The timers are created before the suspender and outlive it, so the same ones
 * are seen silent and then calling.
 */
#include "core/threads/TimerSuspender.h"
#include "core/threads/ITimerCallback.h"
#include "core/threads/Timer.h"

#include "platform/MainRunLoop.h"

#include <gtest/gtest.h>

#include <optional>

using Platform::MainRunLoop;
using namespace std::chrono_literals;

namespace {

class CountingCallback : public ITimerCallback {
public:
    void onTimer(Timer*) override { ++calls; }
    int calls = 0;
};

} // namespace

TEST(TimerSuspender, SwitchIsOnFromLoadAndNestedSuspendersRestoreIt)
{
    EXPECT_TRUE(TimerSuspender::isTimerSwitchOn());
    {
        TimerSuspender outer;
        EXPECT_FALSE(TimerSuspender::isTimerSwitchOn());
        {
            TimerSuspender inner;
            EXPECT_FALSE(TimerSuspender::isTimerSwitchOn());
        }
        EXPECT_FALSE(TimerSuspender::isTimerSwitchOn()) << "the inner one restores what it found: off";
    }
    EXPECT_TRUE(TimerSuspender::isTimerSwitchOn());
}

TEST(TimerSuspender, TimersStaySilentWhileOneExistsAndResumeAfterwards)
{
    auto& loop = MainRunLoop::instance();
    CountingCallback first, second;
    auto firstTimer = Timer::create(&first, 20);
    auto secondTimer = Timer::create(&second, 30);
    ASSERT_TRUE(firstTimer && secondTimer);

    // The optional lets reset end the suspender at a chosen point while the timers live on.
    std::optional<TimerSuspender> suspender(std::in_place);
    // This covers ten periods of 20 ms and six of 30 ms, so silence is not for lack of time.
    loop.runFor(200ms);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 0);

    suspender.reset();
    EXPECT_TRUE(loop.runUntil([&] { return first.calls > 0 && second.calls > 0; }, 5s));
    // Firings held back were dropped, not queued: the first call after resuming is a single one.
    EXPECT_LE(first.calls, 2);
}
