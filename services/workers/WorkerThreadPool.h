#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "core/threads/FThread.h"
#include "services/workers/FMultiWorkerThread.h"
#include "services/workers/detail/ContextJobQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class FWorkClass;

// Runs jobs on up to a maximum of FMultiWorkerThreads that share one queue. Threads are made
// when a job finds none idle ("MultiWorkerThread #N", N the number of threads before it); every
// thread but the oldest ends after the idle time-out without a job, so an idle pool keeps one
// sleeping thread. A job may carry a context object: while a job of that context waits in the
// queue, another job with it is refused.
//
// Destroying the pool refuses new jobs, stops every thread (their running jobs are asked to
// abort(true) and complete), then drops the queued jobs in order: abort(true) and finished(),
// never doWork.
//
// Threads: every operation from any thread, jobs included, except the destructor and
// endThreads, which must not run on one of the pool's threads. Lock order: pool lock before queue lock; jobs run with
// no lock held.
class WorkerThreadPool {
public:
    static constexpr std::int32_t kDefaultIdleTimeoutMs = 10000;
    static constexpr const char* kThreadNameFormat = "MultiWorkerThread #%d";

    WorkerThreadPool(std::int32_t maxThreads, std::int32_t priority = FThread::kDefaultPriority);
    WorkerThreadPool(const WorkerThreadPool&) = delete;
    WorkerThreadPool& operator=(const WorkerThreadPool&) = delete;
    ~WorkerThreadPool();

    // 0: an idle thread ends at once; negative: idle threads wait for ever.
    void setIdleTimeout(std::int32_t timeoutMs) { m_idleTimeoutMs.store(timeoutMs); }
    [[nodiscard]] std::int32_t getMaxThreads() const { return m_maxThreads.load(); }
    // Applies to threads made later.
    void setMaxThreads(std::int32_t maxThreads) { m_maxThreads.store(maxThreads); }
    // How long a thread that finished a job looks for the next one before it sleeps; 0 (the
    // default): it sleeps at once.
    void setSpinMicros(std::int32_t micros) { m_spinMicros.store(micros); }
    // Stores the level and applies it to every thread.
    void setPriority(std::int32_t level);

    // Queues the job (borrowed until its finished()) with a context (a reference is held while
    // the job is queued or runs; null for none) and wakes or makes a thread. False, queuing
    // nothing, when the pool is being destroyed or a job of the same context is queued (not
    // running): the job stays the caller's.
    [[nodiscard]] bool addJob(FWorkClass* job, FObject* context, void* data);
    [[nodiscard]] std::int32_t countJobs() const;
    [[nodiscard]] std::int32_t countThreads() const;
    // True when a job of the context waits in the queue.
    [[nodiscard]] bool isQueued(const FObject* context) const;
    // Moves the context's queued job to the front; false when none is queued.
    [[nodiscard]] bool promoteJob(const FObject* context);
    // Takes the context's queued job out of the queue and drops it (abort(true), finished());
    // false when none is queued.
    [[nodiscard]] bool removeJob(const FObject* context);
    // Asks the running job of the context to abort(true) and returns without waiting: the job is
    // finished by its thread when its work returns. False when no job of that context runs.
    [[nodiscard]] bool abortRunningJob(const FObject* context);
    // Lets every thread, the oldest too, end once the queue is empty and waits until none is left;
    // jobs queued meanwhile run first. The idle time-out stays 0 afterwards, so later threads end
    // as soon as they find no job. False at once on one of the pool's threads (it would wait for
    // itself) or while the pool is being destroyed.
    [[nodiscard]] bool endThreads();

private:
    friend class FMultiWorkerThread;

    enum class Retirement { Stay, Leave, Stopped };

    void wakeOrSpawn();
    void spawnLocked();
    // A thread asks for work (takes the pool lock).
    [[nodiscard]] FMultiWorkerThread::Assignment assign(FMultiWorkerThread& thread);
    // A thread whose idle time ran out asks to leave (takes the pool lock). Leave: it left the
    // list and deletes itself; Stay: a job came meanwhile; Stopped: the destructor owns it.
    [[nodiscard]] Retirement retire(FMultiWorkerThread& thread);

    // Guards the thread list and a thread's turn to idle; waking, spawning and retiring happen under
    // it. A job is taken under the queue lock alone while there is one.
    mutable std::mutex m_poolLock;
    std::vector<FMultiWorkerThread*> m_threads;
    // Signalled under the pool lock when a thread leaves the list.
    std::condition_variable m_threadLeft;
    // Set while endThreads waits: the oldest thread ends when idle too.
    bool m_endingThreads = false;
    // Guards the queue and the stopping flag.
    mutable std::mutex m_queueLock;
    Services::detail::ContextJobQueue m_queue;
    // The queue's length, written under the queue lock, read by spinning threads without it.
    std::atomic<std::size_t> m_queueLength = 0;
    std::atomic<std::int32_t> m_spinMicros = 0;
    // Threads looking for a job before they sleep.
    std::atomic<std::int32_t> m_spinning = 0;
    std::atomic<std::int32_t> m_maxThreads;
    std::atomic<std::int32_t> m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    std::atomic<std::int32_t> m_priority;
    std::atomic<bool> m_stopping = false;
};
