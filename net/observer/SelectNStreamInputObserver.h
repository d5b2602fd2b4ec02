#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "net/observer/IPStreamInputObserver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

class IPStream;
class IPStreamInputHandler;

// The input observer: one thread ("SelectNStreamInputObserver", priority 4) waits with epoll on
// every parked stream, so idle connections hold no thread each, descriptors of any number work,
// and a wait costs the same for ten streams as for ten thousand. Each stream is armed for one
// report: adding it arms its descriptor (the thread needs no wake-up for that), a report or a
// time-out takes it out. The thread ends a second after the last stream left and starts again
// with the next one.
//
// Handlers run on that thread, one after another, without the observer's lock (see
// IPStreamInputHandler): adding a stream meanwhile waits for nobody, and a handler may add
// streams or remove handlers from inside its call. A removal from another thread waits for a call
// of that handler in progress, so none runs once it returns. A stream is armed outside the lock;
// the lock only lists it. Owners never close a watched stream's socket: they remove their handler
// first.
class SelectNStreamInputObserver : public FObject, public IPStreamInputObserver {
    DECLARE_FOBJECT_CLASS(SelectNStreamInputObserver, FObject, "SelectNStreamInputObserver")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    static constexpr std::size_t kDefaultMaxStreams = 16384;
    static constexpr std::int32_t kIdleExitMs = 1000;
    static constexpr std::int32_t kThreadPriority = 4;
    static constexpr const char* kThreadName = "SelectNStreamInputObserver";

    explicit SelectNStreamInputObserver(std::size_t maxStreams = kDefaultMaxStreams);
    ~SelectNStreamInputObserver() override;

    // The process-wide observer, with a reference for the caller.
    [[nodiscard]] static IPtr<SelectNStreamInputObserver> instance();

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    std::int16_t addStream(IPStream* stream, IPStreamInputHandler* handler, std::intptr_t context,
        std::int32_t idleTimeoutMs = 0) override;
    std::int16_t removeHandler(IPStreamInputHandler* handler) override;

    [[nodiscard]] std::size_t countStreams() const;
    [[nodiscard]] bool isThreadRunning() const;

private:
    class Thread;
    using Clock = std::chrono::steady_clock;
    struct Entry {
        IPtr<IPStream> stream;
        IPStreamInputHandler* handler = nullptr;
        int descriptor = -1;
        std::intptr_t context = 0;
        std::optional<Clock::time_point> deadline;
        std::uint64_t id = 0;
    };
    enum class Outcome { Input, Failed, TimedOut };
    struct Ready {
        Entry entry;
        Outcome outcome;
    };

    std::int32_t run();
    // One pass: waits for input, then takes the ready entries out and tells their handlers.
    // False when the thread is to end.
    bool runPass(Clock::time_point& emptySince);
    using Entries = std::unordered_map<std::uint64_t, Entry>;
    using Deadlines = std::set<std::pair<Clock::time_point, std::uint64_t>>;
    // Takes the entry out with its deadline (lock held) and queues it for its handler.
    void takeOut(Entries::iterator entry, Outcome outcome);
    // Lists the entry (and its deadline), in storage kept from entries that left (lock held).
    void insertEntry(Entry&& entry);
    void eraseDeadline(Clock::time_point deadline, std::uint64_t id);
    void ensureThreadLocked();
    // Waits until no stream is being armed outside the lock (lock held: no new arming begins), so
    // that a stream taken out here is not armed afterwards, when its socket may be closed and its
    // number a new connection's.
    void waitForArming() const;
    // Takes the handler's entries out, those whose calls are due included (lock held).
    void collectEntriesOf(IPStreamInputHandler* handler, std::vector<Entry>& removed);
    void stopThread();
    void wake();
    void drainWake();

    const std::size_t m_maxStreams;
    mutable std::mutex m_lock;
    Entries m_entries;
    // The entries with a deadline, nearest first.
    Deadlines m_deadlines;
    // Storage of entries and deadlines that left, for the next ones (a stream parked again after
    // each request is then watched without an allocation); at most kMaxSpareNodes each.
    static constexpr std::size_t kMaxSpareNodes = 1024;
    // How often a wait for armings in progress looks before it yields the processor.
    static constexpr int kArmingSpins = 4000;
    std::vector<Entries::node_type> m_spareEntries;
    std::vector<Deadlines::node_type> m_spareDeadlines;
    // The entries taken out in the current pass, from m_dispatchNext on, whose handlers were not
    // told yet.
    std::vector<Ready> m_dispatching;
    std::size_t m_dispatchNext = 0;
    // The handler whose call runs now on the observer's thread (null between calls), and waiters
    // for that call's end (removals from other threads).
    IPStreamInputHandler* m_calling = nullptr;
    std::thread::id m_callingThread;
    std::condition_variable m_callEnded;
    std::int32_t m_removersWaiting = 0;
    // Streams listed and being armed now, outside the lock.
    std::atomic<std::int32_t> m_arming = 0;
    // Until when the thread waits in its current wait; a stream with an earlier deadline wakes it.
    // The earliest time while it is not waiting.
    Clock::time_point m_waitUntil = Clock::time_point::min();
    std::unique_ptr<Thread> m_thread;
    bool m_stopping = false;
    bool m_threadEnding = false;
    std::uint64_t m_nextId = 1;
    int m_wakeDescriptor = -1;
    int m_epollDescriptor = -1;
};
