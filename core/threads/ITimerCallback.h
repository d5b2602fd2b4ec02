#pragma once

class Timer;

// Receives a timer's periodic calls (see Timer::create), on the main thread. Not reference counted:
// the timer borrows it, so it must outlive the timer (stop and release the timer first).
class ITimerCallback {
public:
    virtual ~ITimerCallback() = default;
    // The firing timer, borrowed; the callback may stop or release it from here.
    virtual void onTimer(Timer* timer) = 0;
};
