#pragma once

#include "core/text/String.h"
#include "platform/SystemThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

class IThreadObserver;

// The base of every thread of the system: a subclass overrides run(), the body; the owner names
// the thread, chooses a priority level, starts it, tells the body to end (each subclass has its
// own flag or message) and joins it.
//
// start() creates the system thread held back, applies the priority and only then lets it run:
// the body never runs before start() has stored the handle. The new thread names itself (the
// system keeps 15 bytes; getName() keeps the whole name) and ends with run()'s result as its exit
// value.
//
// Priority levels 1 (lowest) to 5 are recorded and reported, but every thread runs under normal
// time-sharing: real-time scheduling would let a busy thread starve the machine.
//
// Ownership: not reference counted; whoever makes it deletes it, after joining. Destroying an object
// whose thread still runs only detaches the thread, which must not touch the object any more; a
// body may delete its own object as its last act.
//
// Threads: start, join, cancel and destruction on the owner's thread; setPriority, getPriority
// and isCancelRequested from any thread.
class FThread {
public:
    static constexpr std::int32_t kDefaultPriority = 2;

    // The name is copied (8-bit text; null: no name). An observer, when set, is told.
    explicit FThread(const char* name);
    FThread(const FThread&) = delete;
    FThread& operator=(const FThread&) = delete;
    virtual ~FThread();

    // Stores the level (1 to 5; others stand for the lowest) and applies it to a running thread.
    // False when there is no running thread yet: start() applies it then.
    [[nodiscard]] virtual bool setPriority(std::int32_t level);
    [[nodiscard]] std::int32_t getPriority() const { return m_priority.load(); }

    // Starts the body on a new thread. 0, or the system's error number: then the object stays not
    // started. EBUSY while a thread of this object exists (join it first; a joined object may be
    // started again).
    [[nodiscard]] int start();

    // Waits until the thread has ended, without limit whatever time-out is given: the body runs on
    // this object, so the owner must not go on to destroy it while it runs. True at once when
    // there is no thread (never started, start failed, already joined); false when the wait is
    // impossible (a thread joining itself), the thread then stays as it was.
    [[nodiscard]] bool join(std::int32_t timeoutMs = -1);
    // run()'s result, once join() has seen the thread end.
    [[nodiscard]] std::optional<std::int32_t> getExitValue() const { return m_exitValue; }

    // Asks the body to end: cooperative, the body sees it through isCancelRequested() at its own
    // check points (a body that waits wakes itself through its own means). Nothing without a thread.
    void cancel();

    [[nodiscard]] bool isCurrentThread() const;
    // The system thread, 0 when there is none.
    [[nodiscard]] Platform::ThreadHandle getHandle() const;
    [[nodiscard]] const String& getName() const { return m_name; }

    // Blocks the calling thread; 0 returns at once, a negative time blocks for ever.
    static void sleep(std::int32_t milliseconds);
    // One observer for the whole process (borrowed; null removes it). None from load.
    static void setObserver(IThreadObserver* observer);

protected:
    // The body; its result becomes the thread's exit value. Returns 0 here.
    virtual std::int32_t run();
    [[nodiscard]] bool isCancelRequested() const { return m_cancelRequested.load(); }

private:
    static void* entry(void* self);

    std::atomic<std::int32_t> m_priority = kDefaultPriority;
    std::atomic<bool> m_cancelRequested = false;
    std::optional<std::int32_t> m_exitValue;
    const String m_name;
    // Guards the handle (setPriority comes from any thread) and the resume gate.
    mutable std::mutex m_mutex;
    Platform::ThreadHandle m_handle = 0;
    bool m_joining = false;
    // Holds the new thread back until start() has stored its handle and applied the priority.
    std::condition_variable m_resumeCondition;
    bool m_resumed = false;
};
