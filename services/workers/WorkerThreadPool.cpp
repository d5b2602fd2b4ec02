#include "services/workers/WorkerThreadPool.h"

#include <algorithm>
#include <cstdio>

using Services::detail::JobRecord;

WorkerThreadPool::WorkerThreadPool(std::int32_t maxThreads, std::int32_t priority)
    : m_maxThreads(maxThreads)
    , m_priority(priority)
{ }

WorkerThreadPool::~WorkerThreadPool()
{
    std::vector<FMultiWorkerThread*> threads;
    {
        std::lock_guard poolLock(m_poolLock);
        {
            std::lock_guard queueLock(m_queueLock);
            m_stopping.store(true);
        }
        threads.swap(m_threads);
        for (FMultiWorkerThread* thread : threads)
            thread->detach();
    }
    // The threads are joined without the pool lock held: one that is just ending may still be
    // waiting for it, and finds itself detached once it gets it.
    for (auto thread = threads.rbegin(); thread != threads.rend(); ++thread) {
        (*thread)->stop();
        static_cast<void>((*thread)->join()); // the destructor never runs on a pool thread
        delete *thread;
    }
    std::deque<QueuedJob> dropped;
    {
        std::lock_guard queueLock(m_queueLock);
        dropped.swap(m_queue);
    }
    for (QueuedJob& queued : dropped) {
        Services::detail::dropJob(queued.record);
        queued.context = nullptr;
    }
}

void WorkerThreadPool::setPriority(std::int32_t level)
{
    std::lock_guard lock(m_poolLock);
    if (m_stopping.load() || m_priority.exchange(level) == level)
        return;
    for (FMultiWorkerThread* thread : m_threads)
        static_cast<void>(thread->setPriority(level)); // a thread not running yet gets it at start
}

bool WorkerThreadPool::addJob(FWorkClass* job, FObject* context, void* data)
{
    if (!job)
        return false;
    {
        std::lock_guard lock(m_queueLock);
        if (m_stopping.load() || (context && findQueuedLocked(context) != m_queue.end()))
            return false;
        m_queue.push_back({ JobRecord { job, data }, IPtr<FObject>(context) });
    }
    wakeOrSpawn();
    return true;
}

std::int32_t WorkerThreadPool::countJobs() const
{
    std::lock_guard lock(m_queueLock);
    return static_cast<std::int32_t>(m_queue.size());
}

std::int32_t WorkerThreadPool::countThreads() const
{
    std::lock_guard lock(m_poolLock);
    return static_cast<std::int32_t>(m_threads.size());
}

bool WorkerThreadPool::isQueued(const FObject* context) const
{
    std::lock_guard lock(m_queueLock);
    return context && std::any_of(m_queue.begin(), m_queue.end(),
                          [context](const QueuedJob& queued) { return queued.context.get() == context; });
}

bool WorkerThreadPool::promoteJob(const FObject* context)
{
    std::lock_guard lock(m_queueLock);
    const auto found = findQueuedLocked(context);
    if (found == m_queue.end())
        return false;
    std::rotate(m_queue.begin(), found, found + 1);
    return true;
}

bool WorkerThreadPool::removeJob(const FObject* context)
{
    QueuedJob removed;
    {
        std::lock_guard lock(m_queueLock);
        const auto found = findQueuedLocked(context);
        if (found == m_queue.end())
            return false;
        removed = std::move(*found);
        m_queue.erase(found);
    }
    Services::detail::dropJob(removed.record);
    return true;
}

std::deque<WorkerThreadPool::QueuedJob>::iterator WorkerThreadPool::findQueuedLocked(const FObject* context)
{
    if (!context)
        return m_queue.end();
    return std::find_if(
        m_queue.begin(), m_queue.end(), [context](const QueuedJob& queued) { return queued.context.get() == context; });
}

void WorkerThreadPool::wakeOrSpawn()
{
    std::lock_guard lock(m_poolLock);
    if (m_stopping.load())
        return;
    for (FMultiWorkerThread* thread : m_threads) {
        if (thread->claimIdle()) {
            thread->m_event.signal();
            return;
        }
    }
    if (static_cast<std::int32_t>(m_threads.size()) < m_maxThreads.load())
        spawnLocked();
}

void WorkerThreadPool::spawnLocked()
{
    char name[64];
    std::snprintf(name, sizeof name, kThreadNameFormat, static_cast<int>(m_threads.size()));
    auto* thread = new FMultiWorkerThread(name, *this);
    static_cast<void>(thread->setPriority(m_priority.load())); // applied by start()
    m_threads.push_back(thread);
    if (thread->start() != 0) {
        // The job waits for a thread that finishes its own job, or for the next spawn.
        m_threads.pop_back();
        delete thread;
    }
}

FMultiWorkerThread::Assignment WorkerThreadPool::assign(FMultiWorkerThread& thread)
{
    using Kind = FMultiWorkerThread::Assignment::Kind;
    std::lock_guard poolLock(m_poolLock);
    FMultiWorkerThread::Assignment assignment;
    if (m_stopping.load() || thread.m_pool.load() != this)
        return assignment;
    {
        std::lock_guard queueLock(m_queueLock);
        if (!m_queue.empty()) {
            assignment.kind = Kind::Run;
            assignment.record = m_queue.front().record;
            assignment.context = std::move(m_queue.front().context);
            m_queue.pop_front();
            thread.setIdle(false);
            return assignment;
        }
    }
    // Set under the pool lock: a job queued from now on finds this thread idle and wakes it.
    thread.setIdle(true);
    assignment.kind = Kind::Wait;
    assignment.waitMs = m_threads.front() == &thread ? -1 : m_idleTimeoutMs.load();
    return assignment;
}

WorkerThreadPool::Retirement WorkerThreadPool::retire(FMultiWorkerThread& thread)
{
    std::lock_guard poolLock(m_poolLock);
    if (m_stopping.load() || thread.m_pool.load() != this)
        return Retirement::Stopped;
    {
        std::lock_guard queueLock(m_queueLock);
        if (!m_queue.empty())
            return Retirement::Stay;
    }
    std::erase(m_threads, &thread);
    thread.detach();
    return Retirement::Leave;
}
