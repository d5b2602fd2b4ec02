#include "net/observer/SelectNStreamInputObserver.h"

#include "core/base/MetaClass.h"
#include "core/base/Singleton.h"
#include "core/threads/FThread.h"
#include "net/observer/IPStreamInputHandler.h"
#include "net/streams/NStream.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <unordered_map>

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
    , m_lock("SelectNStreamInputObserver")
    , m_wakeDescriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{ }

SelectNStreamInputObserver::~SelectNStreamInputObserver()
{
    stopThread();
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
    std::lock_guard<FLock> guard(m_lock);
    if (m_entries.size() >= m_maxStreams || m_wakeDescriptor == -1)
        return kFull;
    Entry entry { IPtr<IPStream>(stream), handler, static_cast<int>(descriptor), context, std::nullopt, m_nextId++ };
    if (idleTimeoutMs > 0)
        entry.deadline = Clock::now() + std::chrono::milliseconds(idleTimeoutMs);
    m_entries.push_back(std::move(entry));
    ensureThreadLocked();
    wake();
    return kAdded;
}

std::int16_t SelectNStreamInputObserver::removeHandler(IPStreamInputHandler* handler)
{
    if (handler == nullptr)
        return kNotAStream;
    std::lock_guard<FLock> guard(m_lock);
    std::vector<Entry> removed;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->handler == handler) {
            removed.push_back(std::move(*it));
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_dispatching.begin(); it != m_dispatching.end();) {
        if (it->entry.handler == handler) {
            removed.push_back(std::move(it->entry));
            it = m_dispatching.erase(it);
        } else {
            ++it;
        }
    }
    for (const Entry& entry : removed)
        handler->streamRemoved(entry.stream.get(), entry.context);
    return 0;
}

std::size_t SelectNStreamInputObserver::countStreams() const
{
    std::lock_guard<FLock> guard(m_lock);
    return m_entries.size();
}

bool SelectNStreamInputObserver::isThreadRunning() const
{
    std::lock_guard<FLock> guard(m_lock);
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
        std::lock_guard<FLock> guard(m_lock);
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

bool SelectNStreamInputObserver::runPass(Clock::time_point& emptySince)
{
    std::vector<pollfd> descriptors { pollfd { m_wakeDescriptor, POLLIN, 0 } };
    std::vector<std::uint64_t> ids;
    std::int32_t timeoutMs = kIdleExitMs;
    {
        std::lock_guard<FLock> guard(m_lock);
        if (m_stopping)
            return false;
        const Clock::time_point now = Clock::now();
        if (m_entries.empty() && now - emptySince >= std::chrono::milliseconds(kIdleExitMs)) {
            m_threadEnding = true;
            return false;
        }
        for (const Entry& entry : m_entries) {
            descriptors.push_back(pollfd { entry.descriptor, POLLIN, 0 });
            ids.push_back(entry.id);
            if (entry.deadline) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*entry.deadline - now).count();
                timeoutMs = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, timeoutMs));
            }
        }
    }
    const int count = ::poll(descriptors.data(), descriptors.size(), timeoutMs);
    if (count < 0 && errno != EINTR)
        FThread::sleep(1); // a descriptor closed under us: the owner removes it soon
    if (descriptors[0].revents != 0)
        drainWake();

    std::unordered_map<std::uint64_t, short> events;
    for (std::size_t i = 1; i < descriptors.size(); ++i)
        if (descriptors[i].revents != 0)
            events.emplace(ids[i - 1], descriptors[i].revents);

    std::lock_guard<FLock> guard(m_lock);
    const Clock::time_point now = Clock::now();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const auto found = events.find(it->id);
        std::optional<Outcome> outcome;
        if (found != events.end())
            outcome = (found->second & (POLLERR | POLLNVAL)) != 0 ? Outcome::Failed : Outcome::Input;
        else if (it->deadline && *it->deadline <= now)
            outcome = Outcome::TimedOut;
        if (outcome) {
            m_dispatching.push_back(Ready { std::move(*it), *outcome });
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    // A handler may remove handlers meanwhile, which takes their entries out of this list too.
    while (!m_dispatching.empty()) {
        Ready ready = std::move(m_dispatching.front());
        m_dispatching.pop_front();
        IPStreamInputHandler& handler = *ready.entry.handler;
        IPStream* stream = ready.entry.stream.get();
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
    }
    if (!m_entries.empty())
        emptySince = Clock::now();
    return true;
}
