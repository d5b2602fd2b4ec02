#include "services/workers/WorkerThreadPool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

using Services::detail::ContextJobQueue;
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
    std::deque<ContextJobQueue::Entry> dropped;
    {
        std::lock_guard queueLock(m_queueLock);
        dropped = m_queue.takeAll();
    }
    Services::detail::dropJobs(std::move(dropped));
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
        if (m_stopping.load() || !m_queue.push(JobRecord { job, data }, context))
            return false;
        m_queueLength.store(m_queue.size(), std::memory_order_relaxed);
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
    return m_queue.contains(context);
}

bool WorkerThreadPool::promoteJob(const FObject* context)
{
    std::lock_guard lock(m_queueLock);
    return m_queue.promote(context);
}

bool WorkerThreadPool::removeJob(const FObject* context)
{
    std::optional<ContextJobQueue::Entry> removed;
    {
        std::lock_guard lock(m_queueLock);
        removed = m_queue.take(context);
        m_queueLength.store(m_queue.size(), std::memory_order_relaxed);
    }
    if (!removed)
        return false;
    Services::detail::dropJob(removed->record);
    return true;
}

bool WorkerThreadPool::abortRunningJob(const FObject* context)
{
    if (!context)
        return false;
    // Under the pool lock no listed thread can delete itself.
    std::lock_guard lock(m_poolLock);
    return std::any_of(m_threads.begin(), m_threads.end(),
        [context](FMultiWorkerThread* thread) { return thread->abortCurrentJob(context); });
}

bool WorkerThreadPool::endThreads()
{
    std::unique_lock lock(m_poolLock);
    const auto isCaller = [](FMultiWorkerThread* thread) { return thread->isCurrentThread(); };
    if (m_stopping.load() || std::any_of(m_threads.begin(), m_threads.end(), isCaller))
        return false;
    m_idleTimeoutMs.store(0);
    m_endingThreads = true;
    for (FMultiWorkerThread* thread : m_threads)
        thread->m_event.signal();
    m_threadLeft.wait(lock, [this] { return m_threads.empty(); });
    m_endingThreads = false;
    return true;
}

void WorkerThreadPool::wakeOrSpawn()
{
    // A thread looking for work takes the job without a wake-up (one per queued job).
    if (m_spinning.load() >= static_cast<std::int32_t>(m_queueLength.load()))
        return;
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
    FMultiWorkerThread::Assignment assignment;
    // Called with the queue lock held.
    const auto takeQueued = [&] {
        if (m_queue.empty())
            return false;
        ContextJobQueue::Entry first = m_queue.pop();
        m_queueLength.store(m_queue.size(), std::memory_order_relaxed);
        assignment.kind = Kind::Run;
        assignment.record = first.record;
        assignment.context = std::move(first.context);
        thread.setIdle(false);
        return true;
    };
    // A busy pool hands out its next job under the queue lock alone, so that threads taking jobs
    // do not wait for one that is waking another; the stopping flag is set under the same lock.
    {
        std::lock_guard queueLock(m_queueLock);
        if (m_stopping.load() || thread.m_pool.load() != this)
            return assignment;
        if (takeQueued())
            return assignment;
    }
    // A thread that found the queue empty looks again for a moment before it sleeps: a busy
    // pool's next job comes within microseconds, and a thread that takes it so is not woken.
    // While one looks, a new job wakes nobody; the last one to stop looking still finds it below.
    if (const std::int32_t spinMicros = m_spinMicros.load(); spinMicros > 0) {
        m_spinning.fetch_add(1);
        const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(spinMicros);
        while (std::chrono::steady_clock::now() < spinUntil) {
            for (int i = 0; i < 64 && m_queueLength.load(std::memory_order_relaxed) == 0; ++i) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            }
            // Only tried: a thread that waits for the lock here holds up the one adding the job.
            if (m_queueLength.load(std::memory_order_relaxed) == 0)
                continue;
            std::unique_lock queueLock(m_queueLock, std::try_to_lock);
            if (!queueLock.owns_lock())
                continue;
            if (m_stopping.load() || thread.m_pool.load() != this || takeQueued()) {
                m_spinning.fetch_sub(1);
                return assignment;
            }
        }
        m_spinning.fetch_sub(1);
    }
    std::lock_guard poolLock(m_poolLock);
    if (m_stopping.load() || thread.m_pool.load() != this)
        return assignment;
    {
        std::lock_guard queueLock(m_queueLock);
        if (takeQueued())
            return assignment;
    }
    // Set under the pool lock: a job queued from now on finds this thread idle and wakes it.
    thread.setIdle(true);
    assignment.kind = Kind::Wait;
    const bool staysForEver = m_threads.front() == &thread && !m_endingThreads;
    assignment.waitMs = staysForEver ? -1 : m_idleTimeoutMs.load();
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
    m_threadLeft.notify_all();
    return Retirement::Leave;
}
