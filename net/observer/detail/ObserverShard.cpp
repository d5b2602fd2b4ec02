#include "net/observer/detail/ObserverShard.h"

#include "core/threads/FThread.h"
#include "net/observer/IPStreamInputHandler.h"
#include "net/observer/SelectNStreamInputObserver.h"
#include "net/streams/NStream.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace Net::detail {

namespace {

// The handler whose call runs on this thread now (null between calls).
thread_local IPStreamInputHandler* t_callingHandler = nullptr;

} // namespace

class ObserverShard::Thread : public FThread {
public:
    explicit Thread(ObserverShard& shard)
        : FThread(SelectNStreamInputObserver::kThreadName)
        , m_shard(shard)
    { }

protected:
    std::int32_t run() override { return m_shard.run(); }

private:
    ObserverShard& m_shard;
};

ObserverShard::ObserverShard(std::atomic<std::size_t>& watchedStreams, std::size_t maxStreams)
    : m_watchedStreams(watchedStreams)
    , m_maxStreams(maxStreams)
    , m_wakeDescriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    , m_epollDescriptor(::epoll_create1(EPOLL_CLOEXEC))
{
    // The wake-up has the id 0, which no stream gets; it stays armed.
    epoll_event wakeEvent {};
    wakeEvent.events = EPOLLIN;
    wakeEvent.data.u64 = 0;
    if (m_wakeDescriptor != -1 && m_epollDescriptor != -1
        && ::epoll_ctl(m_epollDescriptor, EPOLL_CTL_ADD, m_wakeDescriptor, &wakeEvent) != 0) {
        ::close(m_epollDescriptor);
        m_epollDescriptor = -1;
    }
}

ObserverShard::~ObserverShard()
{
    stopThread();
    m_watchedStreams.fetch_sub(m_entries.size(), std::memory_order_relaxed);
    if (m_epollDescriptor != -1)
        ::close(m_epollDescriptor);
    if (m_wakeDescriptor != -1)
        ::close(m_wakeDescriptor);
}

std::int16_t ObserverShard::addStream(
    IPStream* stream, IPStreamInputHandler* handler, int descriptor, std::intptr_t context, std::int32_t idleTimeoutMs)
{
    std::uint64_t id = 0;
    bool wakeThread = false;
    {
        std::lock_guard guard(m_lock);
        if (m_wakeDescriptor == -1 || m_epollDescriptor == -1)
            return IPStreamInputObserver::kFull;
        if (Removal* removal = findRemoval(handler)) {
            std::lock_guard taking(removal->lock);
            removal->taken.push_back(Entry { IPtr<IPStream>(stream), handler, descriptor, context, std::nullopt, 0 });
            return IPStreamInputObserver::kAdded;
        }
        if (m_watchedStreams.fetch_add(1, std::memory_order_relaxed) >= m_maxStreams) {
            m_watchedStreams.fetch_sub(1, std::memory_order_relaxed);
            return IPStreamInputObserver::kFull;
        }
        id = m_nextId++;
        Entry entry { IPtr<IPStream>(stream), handler, descriptor, context, std::nullopt, id };
        if (idleTimeoutMs > 0) {
            entry.deadline = Clock::now() + std::chrono::milliseconds(idleTimeoutMs);
            // A thread waiting past this deadline is woken to wait less.
            wakeThread = *entry.deadline < m_waitUntil;
        }
        insertEntry(std::move(entry));
        ensureThreadLocked();
        // Listed before it is armed, so that its report finds it; a removal waits for the arming.
        m_arming.fetch_add(1, std::memory_order_relaxed);
    }
    if (wakeThread)
        wake();
    // A descriptor watched before keeps its disarmed registration: re-arming it is one call. One
    // closed meanwhile left the set by itself, and its number may be a new socket's now.
    epoll_event armed {};
    armed.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    armed.data.u64 = id;
    const bool wasArmed = ::epoll_ctl(m_epollDescriptor, EPOLL_CTL_MOD, descriptor, &armed) == 0
        || (errno == ENOENT && ::epoll_ctl(m_epollDescriptor, EPOLL_CTL_ADD, descriptor, &armed) == 0);
    m_arming.fetch_sub(1, std::memory_order_release);
    if (wasArmed)
        return IPStreamInputObserver::kAdded;
    std::lock_guard guard(m_lock);
    const auto found = m_entries.find(id);
    // A removal or a time-out took it meanwhile and handed it back to its handler.
    if (found == m_entries.end())
        return IPStreamInputObserver::kAdded;
    extractEntry(found); // the caller keeps the stream
    return IPStreamInputObserver::kNotAStream;
}

void ObserverShard::waitForArming() const
{
    // An arming is one system call: it is waited for on the processor first, and only a thread
    // held up inside it (preempted) is given the processor.
    for (int spins = 0; m_arming.load(std::memory_order_acquire) != 0; ++spins) {
        if (spins >= kArmingSpins)
            std::this_thread::yield();
#if defined(__x86_64__) || defined(__i386__)
        else
            __builtin_ia32_pause();
#endif
    }
}

void ObserverShard::beginRemoval(Removal& removal)
{
    std::lock_guard guard(m_lock);
    m_removals.push_back(&removal);
}

void ObserverShard::endRemoval(Removal& removal)
{
    std::lock_guard guard(m_lock);
    std::erase(m_removals, &removal);
}

ObserverShard::Removal* ObserverShard::findRemoval(const IPStreamInputHandler* handler) const
{
    const auto found = std::find_if(m_removals.begin(), m_removals.end(),
        [handler](const Removal* removal) { return removal->handler == handler; });
    return found == m_removals.end() ? nullptr : *found;
}

void ObserverShard::take(Removal& removal)
{
    std::vector<Entry> removed;
    {
        std::unique_lock lock(m_lock);
        waitForArming();
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->second.handler != removal.handler) {
                ++it;
                continue;
            }
            // Disarmed, so that no report comes for a stream its owner has back.
            epoll_event disarmed {};
            static_cast<void>(::epoll_ctl(m_epollDescriptor, EPOLL_CTL_MOD, it->second.descriptor, &disarmed));
            removed.push_back(extractEntry(it++));
        }
        for (auto it = m_dispatching.begin() + static_cast<std::ptrdiff_t>(m_dispatchNext);
             it != m_dispatching.end();) {
            if (it->entry.handler == removal.handler) {
                removed.push_back(std::move(it->entry));
                it = m_dispatching.erase(it);
            } else {
                ++it;
            }
        }
        // A call in progress may park its stream again: the listed removal takes it. A handler
        // removing itself from inside one of its calls waits for none: two such removals on two
        // threads would wait for each other.
        if (m_calling == removal.handler && t_callingHandler != removal.handler) {
            ++m_removersWaiting;
            m_callEnded.wait(lock, [&] { return m_calling != removal.handler; });
            --m_removersWaiting;
        }
    }
    std::lock_guard taking(removal.lock);
    std::move(removed.begin(), removed.end(), std::back_inserter(removal.taken));
}

std::size_t ObserverShard::countStreams() const
{
    std::lock_guard guard(m_lock);
    return m_entries.size();
}

bool ObserverShard::isThreadRunning() const
{
    std::lock_guard guard(m_lock);
    return m_thread != nullptr && !m_threadEnding;
}

void ObserverShard::ensureThreadLocked()
{
    if (m_thread && !m_threadEnding)
        return;
    if (m_thread) {
        // It decided to end under this lock and takes it no more, so waiting here is safe.
        static_cast<void>(m_thread->join());
        m_thread.reset();
    }
    m_threadEnding = false;
    m_stopping = false;
    auto thread = std::make_unique<Thread>(*this);
    // false before start: start applies it
    static_cast<void>(thread->setPriority(SelectNStreamInputObserver::kThreadPriority));
    if (thread->start() == 0)
        m_thread = std::move(thread);
}

void ObserverShard::stopThread()
{
    std::unique_ptr<Thread> thread;
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
        thread = std::move(m_thread);
    }
    wake();
    if (thread)
        static_cast<void>(thread->join());
}

void ObserverShard::wake()
{
    const std::uint64_t one = 1;
    static_cast<void>(::write(m_wakeDescriptor, &one, sizeof one)); // a full counter wakes as well
}

void ObserverShard::drainWake()
{
    std::uint64_t count = 0;
    static_cast<void>(::read(m_wakeDescriptor, &count, sizeof count)); // non-blocking; empty is fine
}

std::int32_t ObserverShard::run()
{
    Clock::time_point emptySince = Clock::now();
    while (runPass(emptySince)) { }
    return 0;
}

void ObserverShard::insertEntry(Entry&& entry)
{
    if (entry.deadline) {
        if (m_spareDeadlines.empty()) {
            m_deadlines.emplace(*entry.deadline, entry.id);
        } else {
            Deadlines::node_type node = std::move(m_spareDeadlines.back());
            m_spareDeadlines.pop_back();
            node.value() = { *entry.deadline, entry.id };
            m_deadlines.insert(std::move(node));
        }
    }
    if (m_spareEntries.empty()) {
        m_entries.emplace(entry.id, std::move(entry));
        return;
    }
    Entries::node_type node = std::move(m_spareEntries.back());
    m_spareEntries.pop_back();
    node.key() = entry.id;
    node.mapped() = std::move(entry);
    m_entries.insert(std::move(node));
}

ObserverShard::Entry ObserverShard::extractEntry(Entries::iterator entry)
{
    if (entry->second.deadline)
        eraseDeadline(*entry->second.deadline, entry->first);
    Entries::node_type node = m_entries.extract(entry);
    m_watchedStreams.fetch_sub(1, std::memory_order_relaxed);
    Entry extracted = std::move(node.mapped());
    if (m_spareEntries.size() < kMaxSpareNodes)
        m_spareEntries.push_back(std::move(node));
    return extracted;
}

void ObserverShard::eraseDeadline(Clock::time_point deadline, std::uint64_t id)
{
    Deadlines::node_type node = m_deadlines.extract({ deadline, id });
    if (!node.empty() && m_spareDeadlines.size() < kMaxSpareNodes)
        m_spareDeadlines.push_back(std::move(node));
}

void ObserverShard::takeOut(Entries::iterator entry, Outcome outcome)
{
    m_dispatching.push_back(Ready { extractEntry(entry), outcome });
}

bool ObserverShard::runPass(Clock::time_point& emptySince)
{
    static constexpr int kMaxEvents = 256;
    epoll_event events[kMaxEvents];
    std::int32_t timeoutMs = SelectNStreamInputObserver::kIdleExitMs;
    {
        std::lock_guard guard(m_lock);
        if (m_stopping)
            return false;
        const Clock::time_point now = Clock::now();
        if (m_entries.empty() && now - emptySince >= std::chrono::milliseconds(timeoutMs)) {
            m_threadEnding = true;
            return false;
        }
        if (!m_deadlines.empty()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadlines.begin()->first - now).count();
            timeoutMs = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, timeoutMs));
        }
        m_waitUntil = now + std::chrono::milliseconds(timeoutMs);
    }
    const int count = ::epoll_wait(m_epollDescriptor, events, kMaxEvents, timeoutMs);
    if (count < 0 && errno != EINTR)
        FThread::sleep(1);

    std::unique_lock lock(m_lock);
    m_waitUntil = Clock::time_point::min();
    for (int i = 0; i < count; ++i) {
        if (events[i].data.u64 == 0) {
            drainWake();
            continue;
        }
        // A report for a stream removed meanwhile finds nothing.
        const auto found = m_entries.find(events[i].data.u64);
        if (found != m_entries.end())
            takeOut(found, (events[i].events & EPOLLERR) != 0 ? Outcome::Failed : Outcome::Input);
    }
    const Clock::time_point now = Clock::now();
    // A stream reported or due is handed back only once its arming call has returned (the
    // handler may close it at once).
    if (!m_dispatching.empty() || (!m_deadlines.empty() && m_deadlines.begin()->first <= now))
        waitForArming();
    while (!m_deadlines.empty() && m_deadlines.begin()->first <= now) {
        const auto found = m_entries.find(m_deadlines.begin()->second);
        if (found == m_entries.end()) {
            eraseDeadline(m_deadlines.begin()->first, m_deadlines.begin()->second);
            continue;
        }
        // Disarmed, so that a late report does not reach the stream's next watch.
        epoll_event disarmed {};
        static_cast<void>(::epoll_ctl(m_epollDescriptor, EPOLL_CTL_MOD, found->second.descriptor, &disarmed));
        takeOut(found, Outcome::TimedOut);
    }
    // The handlers are told without the lock; a removal meanwhile takes its handler's entries out
    // of this list and waits for the call in progress.
    while (m_dispatchNext < m_dispatching.size()) {
        {
            Ready ready = std::move(m_dispatching[m_dispatchNext++]);
            IPStreamInputHandler& handler = *ready.entry.handler;
            IPStream* stream = ready.entry.stream.get();
            m_calling = &handler;
            t_callingHandler = &handler;
            lock.unlock();
            switch (ready.outcome) {
            case Outcome::Input:
                handler.inputAvailable(stream, ready.entry.context);
                break;
            case Outcome::Failed:
                handler.streamFailed(stream, IPStreamInputHandler::kFailedCondition, ready.entry.context);
                break;
            case Outcome::TimedOut:
                handler.streamFailed(stream, IPStreamInputHandler::kIdleTimeout, ready.entry.context);
                break;
            }
        } // the stream's reference goes before the lock is taken again
        t_callingHandler = nullptr;
        lock.lock();
        m_calling = nullptr;
        if (m_removersWaiting > 0)
            m_callEnded.notify_all();
    }
    m_dispatching.clear(); // every one was moved out; the storage stays
    m_dispatchNext = 0;
    if (!m_entries.empty())
        emptySince = Clock::now();
    return true;
}

} // namespace Net::detail
