#pragma once

namespace RemoteVUX {

// A client of the shared push thread (TimerThread): called about every 16 ms on that thread.
// Not reference counted: an implementer registers itself (TimerThread::addCallback) and removes
// itself before it goes (TimerThread::removeCallback).
class ITimerCallback {
public:
    // One tick, on the timer thread, inside the call batch the tick opened on every node. Must not
    // add or remove callbacks of the thread.
    virtual void onTimer() = 0;
    // Told by TimerThread::stopAll, on the thread that stops, just before the callback is
    // forgotten: drop what is kept for the registration. A tick may be ending meanwhile, but none
    // calls onTimer after stopAll returned.
    virtual void timerStopped() = 0;

protected:
    ~ITimerCallback() = default;
};

} // namespace RemoteVUX
