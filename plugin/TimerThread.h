#pragma once

#include "core/threads/FThread.h"
#include "objects/CmObject.h"
#include "plugin/ITimerCallback.h"
#include "plugin/ITimerNodeBatches.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace RemoteVUX {

// The one background thread, "RemoteVUX Timer Thread", that calls every registered callback once
// per tick, a tick every kPeriodMs from start to start (a tick that takes longer is followed at
// once, with no catching up). Each tick runs inside a call batch on every connected node (see
// ITimerNodeBatches), so the one-way calls the callbacks make during one tick leave each node
// together.
//
// The thread exists while callbacks are registered: the first addCallback makes and starts it; the
// removal of the last callback, or stopAll, lets it go. The thread then leaves its loop by itself,
// and the posted message "release" makes the main thread join it and drop it (the main-thread pass
// delivers it).
//
// Callbacks are borrowed (not counted), kept in registration order, duplicates allowed.
//
// Threads: addCallback, removeCallback and stopAll from any thread. One process-wide recursive
// lock (the timer lock) guards the instance and its list; a tick only tries it and calls nobody
// when another thread holds it, so a tick never waits for registration, and registration waits at
// most for one running tick's walk. Lock order: the node table's lock (read) before the timer lock.
class TimerThread : public CmObject, public FThread {
    DECLARE_FOBJECT_CLASS(TimerThread, CmObject, "TimerThread")

    static constexpr std::int32_t kPeriodMs = 16;
    static constexpr std::int32_t kPriority = 3;
    static constexpr const char* kThreadName = "RemoteVUX Timer Thread";
    static constexpr const char* kReleaseMessage = "release";

    // Appends the callback (null is ignored), making and starting the thread when needed. A thread
    // that the system refused to start is tried again at the next call.
    static void addCallback(ITimerCallback* callback);
    // Removes the first identical entry; nothing when absent or when there is no thread. When the
    // list becomes empty the thread is let go. timerStopped is not called.
    static void removeCallback(ITimerCallback* callback);
    // Forgets every callback, telling each with timerStopped (in list order, outside the timer
    // lock), and lets the thread go. Nothing without a thread. After it returns, no tick calls a
    // forgotten callback again.
    static void stopAll();

    // The seam to the connected nodes (borrowed; null removes it). Uninstalling waits for a running
    // tick to end: the installer must not hold the node table's lock or the timer lock then.
    static void installNodeBatches(ITimerNodeBatches* batches);
    static void uninstallNodeBatches(ITimerNodeBatches* batches);

    // Whether an instance is registered (a thread winding down no longer counts).
    [[nodiscard]] static bool isRunning();

    // Joins the thread on "release" and drops the creation reference; false for other messages.
    [[nodiscard]] bool handleMessage(IMessage2& message) override;

protected:
    std::int32_t run() override;

private:
    TimerThread();
    ~TimerThread() override;

    // One tick: the node batches around the callbacks, when the timer lock is free.
    void tick();
    // Hands the instance to the main thread for joining (takes over the caller's reference).
    static void postRelease(TimerThread* instance);

    // Guarded by the timer lock.
    std::vector<ITimerCallback*> m_callbacks;
    // The list's size, read without the lock by the loop.
    std::atomic<std::size_t> m_callbackCount { 0 };
    bool m_started = false;
};

} // namespace RemoteVUX
