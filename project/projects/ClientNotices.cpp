#include "project/projects/ClientNotices.h"

#include "project/projects/IProjectImpl.h"

#include <algorithm>

namespace RemoteVUX {

namespace {

// Runs the closing action when the round is let go.
struct RoundState {
    std::function<void()> closing;
    ~RoundState()
    {
        if (closing)
            closing();
    }
};

// Sinks are the same when they are the same object (a client's proxy answers for its object).
FUnknown* identityOf(FUnknown* sink)
{
    FObject* object = FObject::fromUnknown(sink);
    return object ? static_cast<FUnknown*>(static_cast<IDependent*>(object)) : sink;
}

} // namespace

ClientNotices::Round ClientNotices::makeRound(std::function<void()> closing)
{
    auto state = std::make_shared<RoundState>(); // made in place: a copy would close the round early
    state->closing = std::move(closing);
    return state;
}

ClientNotices::~ClientNotices()
{
    stop();
}

bool ClientNotices::send(IProjectNotification* sink, Method method, IProjectImpl* project, const Round& round)
{
    if (!sink)
        return false;
    std::vector<std::thread> finished; // joined outside the lock
    std::lock_guard locked(m_lock);
    if (m_stopped)
        return false;
    FUnknown* identity = identityOf(sink);
    Queue* queue = nullptr;
    for (auto entry = m_queues.begin(); entry != m_queues.end();) {
        if (identityOf((*entry)->sink.get()) == identity) {
            queue = entry->get();
            ++entry;
        } else if (!(*entry)->serving && (*entry)->pending.empty()) {
            // An idle queue of another sink goes; its thread has ended or is ending.
            if ((*entry)->server.joinable())
                finished.push_back(std::move((*entry)->server));
            entry = m_queues.erase(entry);
        } else
            ++entry;
    }
    if (!queue) {
        auto made = std::make_unique<Queue>();
        made->sink = sink;
        queue = made.get();
        m_queues.push_back(std::move(made));
    }
    if (queue->pending.size() >= kMaxPendingPerSink) {
        ++m_dropped;
        return false;
    }
    queue->pending.push_back(Notice { method, IPtr<IProjectImpl>(project), round });
    if (!queue->serving) {
        if (queue->server.joinable())
            finished.push_back(std::move(queue->server));
        queue->serving = true;
        queue->server = std::thread([this, queue] { serve(queue); });
    }
    // The ended threads only leave; joining them cannot wait for this lock.
    for (std::thread& thread : finished)
        thread.join();
    return true;
}

void ClientNotices::serve(Queue* queue)
{
    std::unique_lock locked(m_lock);
    while (!m_stopped && !queue->pending.empty()) {
        Notice notice = std::move(queue->pending.front());
        queue->pending.pop_front();
        IPtr<IProjectNotification> sink = queue->sink;
        locked.unlock();
        deliver(*sink, notice);
        notice = Notice {}; // a round may close here, outside the lock
        sink = nullptr;
        locked.lock();
    }
    queue->serving = false;
    m_idle.notify_all();
}

void ClientNotices::deliver(IProjectNotification& sink, const Notice& notice)
{
    IProject* project = notice.project ? static_cast<IProject*>(notice.project.get()) : nullptr;
    switch (notice.method) {
    case Method::Activated:
        sink.projectActivated(project);
        break;
    case Method::Deactivated:
        sink.projectDeactivated(project);
        break;
    case Method::Added:
        sink.projectAdded(project);
        break;
    case Method::Removed:
        sink.projectRemoved(project);
        break;
    }
}

void ClientNotices::stop()
{
    std::vector<std::unique_ptr<Queue>> queues;
    {
        std::lock_guard locked(m_lock);
        m_stopped = true;
        queues.swap(m_queues);
    }
    // The threads under way finish their call (bounded by the call time-out) and leave.
    for (std::unique_ptr<Queue>& queue : queues)
        if (queue->server.joinable())
            queue->server.join();
    // Dropping the notices may close rounds: outside the lock.
    queues.clear();
    m_idle.notify_all();
}

bool ClientNotices::waitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock locked(m_lock);
    return m_idle.wait_for(locked, timeout, [&] {
        return std::all_of(m_queues.begin(), m_queues.end(),
            [](const std::unique_ptr<Queue>& queue) { return !queue->serving && queue->pending.empty(); });
    });
}

std::size_t ClientNotices::droppedCount() const
{
    std::lock_guard locked(m_lock);
    return m_dropped;
}

} // namespace RemoteVUX
