#pragma once

// Holds back every timer callback of the process while it exists: timers go on firing but do not
// call their callbacks. Restores the switch as it found it, so suspenders nest. Meant for one
// thread at a time (the main thread); the switch itself may be read from any thread.
class TimerSuspender {
public:
    TimerSuspender();
    ~TimerSuspender();
    TimerSuspender(const TimerSuspender&) = delete;
    TimerSuspender& operator=(const TimerSuspender&) = delete;

    // The process-wide timer switch: on from load.
    [[nodiscard]] static bool isTimerSwitchOn();

private:
    const bool m_previous;
};
