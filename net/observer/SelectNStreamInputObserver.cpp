#include "net/observer/SelectNStreamInputObserver.h"

#include "core/base/MetaClass.h"
#include "core/base/Singleton.h"
#include "core/threads/FThread.h"
#include "net/observer/IPStreamInputHandler.h"
#include "net/streams/NStream.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace {

std::atomic<SelectNStreamInputObserver*> s_observer = nullptr;

// The class registry hands out the one observer.
FUnknown* createObserver()
{
    return static_cast<IPStreamInputObserver*>(SelectNStreamInputObserver::instance().take());
}

const MetaClass kObserverRecord(nullptr, &createObserver, IPStreamInputObserver::iid.bytes());

} // namespace

class SelectNStreamInputObserver::Thread : public FThread {
public:
    explicit Thread(SelectNStreamInputObserver& observer)
        : FThread(kThreadName)
        , m_observer(observer)
    { }

protected:
    std::int32_t run() override { return m_observer.run(); }

private:
    SelectNStreamInputObserver& m_observer;
};

SelectNStreamInputObserver::SelectNStreamInputObserver(std::size_t maxStreams)
    : m_maxStreams(maxStreams)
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

SelectNStreamInputObserver::~SelectNStreamInputObserver()
{
    stopThread();
    if (m_epollDescriptor != -1)
        ::close(m_epollDescriptor);
    if (m_wakeDescriptor != -1)
        ::close(m_wakeDescriptor);
}

IPtr<SelectNStreamInputObserver> SelectNStreamInputObserver::instance()
{
    // Its poll thread ends when the module unloads and the observer goes.
    return IPtr<SelectNStreamInputObserver>(singletonInstance(s_observer, true));
}

ResultCode SelectNStreamInputObserver::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IPStreamInputObserver>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

std::int16_t SelectNStreamInputObserver::addStream(
    IPStream* stream, IPStreamInputHandler* handler, std::intptr_t context, std::int32_t idleTimeoutMs)
{
    auto* nstream = castObject<NStream>(stream);
    if (nstream == nullptr || handler == nullptr)
        return kNotAStream;
    const IPtr<NSocket> socket = nstream->getSocket();
    const std::int64_t descriptor = socket ? socket->getDescriptor() : -1;
    if (descriptor < 0)
        return kNotAStream;
    std::uint64_t id = 0;
    bool wakeThread = false;
    {
        std::lock_guard guard(m_lock);
        if (m_entries.size() >= m_maxStreams || m_wakeDescriptor == -1 || m_epollDescriptor == -1)
            return kFull;
        id = m_nextId++;
        Entry entry { IPtr<IPStream>(stream), handler, static_cast<int>(descriptor), context, std::nullopt, id };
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
    const bool wasArmed = ::epoll_ctl(m_epollDescriptor, EPOLL_CTL_MOD, static_cast<int>(descriptor), &armed) == 0
        || (errno == ENOENT
            && ::epoll_ctl(m_epollDescriptor, EPOLL_CTL_ADD, static_cast<int>(descriptor), &armed) == 0);
    m_arming.fetch_sub(1, std::memory_order_release);
    if (wasArmed)
        return kAdded;
    std::lock_guard guard(m_lock);
    const auto found = m_entries.find(id);
    // A removal or a time-out took it meanwhile and handed it back to its handler.
    if (found == m_entries.end())
        return kAdded;
    if (found->second.deadline)
        eraseDeadline(*found->second.deadline, id);
    Entries::node_type node = m_entries.extract(found);
    node.mapped().stream = nullptr;
    if (m_spareEntries.size() < kMaxSpareNodes)
        m_spareEntries.push_back(std::move(node));
    return kNotAStream;
}

void SelectNStreamInputObserver::waitForArming() const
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

void SelectNStreamInputObserver::collectEntriesOf(IPStreamInputHandler* handler, std::vector<Entry>& removed)
{
    waitForArming();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.handler == handler) {
            // Disarmed, so that no report comes for a stream its owner has back.
            epoll_event disarmed {};
            static_cast<void>(::epoll_ctl(m_epollDescriptor, EPOLL_CTL_MOD, it->second.descriptor, &disarmed));
            if (it->second.deadline)
                eraseDeadline(*it->second.deadline, it->first);
            removed.push_back(std::move(it->second));
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_dispatching.begin() + static_cast<std::ptrdiff_t>(m_dispatchNext); it != m_dispatching.end();) {
        if (it->entry.handler == handler) {
            removed.push_back(std::move(it->entry));
            it = m_dispatching.erase(it);
        } else {
            ++it;
        }
    }
}

std::int16_t SelectNStreamInputObserver::removeHandler(IPStreamInputHandler* handler)
{
    if (handler == nullptr)
        return kNotAStream;
    std::vector<Entry> removed;
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            collectEntriesOf(handler, removed);
            // A call of this handler in progress may park its stream again: once it ended, that
            // entry is taken too. A handler removing itself from inside its call waits for nobody.
            if (m_calling != handler || std::this_thread::get_id() == m_callingThread)
                break;
            ++m_removersWaiting;
            m_callEnded.wait(lock, [&] { return m_calling != handler; });
            --m_removersWaiting;
        }
    }
    for (const Entry& entry : removed)
        handler->streamRemoved(entry.stream.get(), entry.context);
    return 0;
}

std::size_t SelectNStreamInputObserver::countStreams() const
{
    std::lock_guard guard(m_lock);
    return m_entries.size();
}

bool SelectNStreamInputObserver::isThreadRunning() const
{
    std::lock_guard guard(m_lock);
    return m_thread != nullptr && !m_threadEnding;
}

void SelectNStreamInputObserver::ensureThreadLocked()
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
    static_cast<void>(thread->setPriority(kThreadPriority)); // false before start: start applies it
    if (thread->start() == 0)
        m_thread = std::move(thread);
}

void SelectNStreamInputObserver::stopThread()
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

void SelectNStreamInputObserver::wake()
{
    const std::uint64_t one = 1;
    static_cast<void>(::write(m_wakeDescriptor, &one, sizeof one)); // a full counter wakes as well
}

void SelectNStreamInputObserver::drainWake()
{
    std::uint64_t count = 0;
    static_cast<void>(::read(m_wakeDescriptor, &count, sizeof count)); // non-blocking; empty is fine
}

std::int32_t SelectNStreamInputObserver::run()
{
    Clock::time_point emptySince = Clock::now();
    while (runPass(emptySince)) { }
    return 0;
}

void SelectNStreamInputObserver::insertEntry(Entry&& entry)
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

void SelectNStreamInputObserver::eraseDeadline(Clock::time_point deadline, std::uint64_t id)
{
    Deadlines::node_type node = m_deadlines.extract({ deadline, id });
    if (!node.empty() && m_spareDeadlines.size() < kMaxSpareNodes)
        m_spareDeadlines.push_back(std::move(node));
}

void SelectNStreamInputObserver::takeOut(Entries::iterator entry, Outcome outcome)
{
    if (entry->second.deadline)
        eraseDeadline(*entry->second.deadline, entry->first);
    Entries::node_type node = m_entries.extract(entry);
    m_dispatching.push_back(Ready { std::move(node.mapped()), outcome });
    if (m_spareEntries.size() < kMaxSpareNodes)
        m_spareEntries.push_back(std::move(node)); // its stream reference went with the entry
}

bool SelectNStreamInputObserver::runPass(Clock::time_point& emptySince)
{
    static constexpr int kMaxEvents = 256;
    epoll_event events[kMaxEvents];
    std::int32_t timeoutMs = kIdleExitMs;
    {
        std::lock_guard guard(m_lock);
        if (m_stopping)
            return false;
        const Clock::time_point now = Clock::now();
        if (m_entries.empty() && now - emptySince >= std::chrono::milliseconds(kIdleExitMs)) {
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
    m_callingThread = std::this_thread::get_id();
    while (m_dispatchNext < m_dispatching.size()) {
        {
            Ready ready = std::move(m_dispatching[m_dispatchNext++]);
            IPStreamInputHandler& handler = *ready.entry.handler;
            IPStream* stream = ready.entry.stream.get();
            m_calling = &handler;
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
