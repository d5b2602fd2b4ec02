#pragma once

#include "core/base/IPtr.h"
#include "net/observer/IPStreamInputObserver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class FThread;
class IPStream;
class IPStreamInputHandler;

namespace Net::detail {

// One thread of the input observer with the streams it watches: it waits with epoll on them, each
// armed for one report (adding arms the descriptor; a report or a time-out takes the stream out),
// and tells their handlers one after another without the shard's lock. The thread ends a second
// after the last stream left and starts again with the next one.
class ObserverShard {
public:
    struct Entry {
        IPtr<IPStream> stream;
        IPStreamInputHandler* handler = nullptr;
        int descriptor = -1;
        std::intptr_t context = 0;
        std::optional<std::chrono::steady_clock::time_point> deadline;
        std::uint64_t id = 0;
    };

    // A removal of one handler in progress over every shard: while it is listed, a stream added
    // for that handler is not watched but taken into the removal (a call of the handler that parks
    // its stream again, on any shard, hands it straight to the remover).
    struct Removal {
        explicit Removal(IPStreamInputHandler* handler)
            : handler(handler)
        { }
        IPStreamInputHandler* const handler;
        std::mutex lock;
        std::vector<Entry> taken;
    };

    // Counts every shard's streams in watchedStreams, at most maxStreams together.
    ObserverShard(std::atomic<std::size_t>& watchedStreams, std::size_t maxStreams);
    ~ObserverShard();
    ObserverShard(const ObserverShard&) = delete;
    ObserverShard& operator=(const ObserverShard&) = delete;

    // IPStreamInputObserver::addStream for a stream whose socket has this descriptor.
    std::int16_t addStream(IPStream* stream, IPStreamInputHandler* handler, int descriptor, std::intptr_t context,
        std::int32_t idleTimeoutMs);

    // Lists the removal (before take, on every shard), and takes it off again (after take).
    void beginRemoval(Removal& removal);
    void endRemoval(Removal& removal);
    // Takes the handler's streams into the removal, those whose calls are due included, and waits
    // for a call of the handler in progress on this shard (unless the caller is in a call of that
    // handler itself).
    void take(Removal& removal);

    [[nodiscard]] std::size_t countStreams() const;
    [[nodiscard]] bool isThreadRunning() const;

private:
    class Thread;
    using Clock = std::chrono::steady_clock;
    enum class Outcome { Input, Failed, TimedOut };
    struct Ready {
        Entry entry;
        Outcome outcome;
    };
    using Entries = std::unordered_map<std::uint64_t, Entry>;
    using Deadlines = std::set<std::pair<Clock::time_point, std::uint64_t>>;

    std::int32_t run();
    // One pass: waits for input, then takes the ready entries out and tells their handlers.
    // False when the thread is to end.
    bool runPass(Clock::time_point& emptySince);
    // Takes the entry out with its deadline (lock held) and queues it for its handler.
    void takeOut(Entries::iterator entry, Outcome outcome);
    // Lists the entry (and its deadline), in storage kept from entries that left (lock held).
    void insertEntry(Entry&& entry);
    // Unlists the entry and keeps its storage (lock held); its stream reference goes with it.
    Entry extractEntry(Entries::iterator entry);
    void eraseDeadline(Clock::time_point deadline, std::uint64_t id);
    // The removal of this handler listed now, or null (lock held).
    [[nodiscard]] Removal* findRemoval(const IPStreamInputHandler* handler) const;
    void ensureThreadLocked();
    // Waits until no stream is being armed outside the lock (lock held: no new arming begins), so
    // that a stream taken out here is not armed afterwards, when its socket may be closed and its
    // number a new connection's.
    void waitForArming() const;
    void stopThread();
    void wake();
    void drainWake();

    std::atomic<std::size_t>& m_watchedStreams;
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
    std::vector<Removal*> m_removals;
    // The handler whose call runs now on this shard's thread (null between calls), and waiters
    // for that call's end (removals from other threads).
    IPStreamInputHandler* m_calling = nullptr;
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

} // namespace Net::detail
