#pragma once

#include "core/threads/Timer.h"
#include "platform/MainRunLoop.h"

// The timer of the main run loop that Timer::create makes. Destroying it stops it.
class MacPlatformTimer : public Timer {
public:
    ~MacPlatformTimer() override;
    void stop() override;

private:
    friend class Timer;

    explicit MacPlatformTimer(ITimerCallback* callback);
    // Adds the run-loop timer; false when the run loop refuses the period.
    [[nodiscard]] bool schedule(std::uint32_t periodMs);
    void fire();

    ITimerCallback* const m_callback;
    Platform::MainRunLoop::TimerId m_platformTimer = 0; // 0: none
};
