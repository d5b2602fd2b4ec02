#pragma once

#include "core/base/FObject.h"
#include "core/threads/FEvent.h"
#include "core/threads/FLock.h"
#include "core/threads/FThread.h"
#include "services/workers/IWorkerThread.h"
#include "services/workers/detail/ContextJobQueue.h"

#include <atomic>
#include <cstdint>

// Runs queued jobs one after another on a low-priority thread of its own, and lets a caller move
// the job of a chosen context object to the front of the queue (say, the item a user looks at
// now among many waiting to be prepared).
//
// Lifecycle: made with new, started by the first job, ended only through terminate(), which also
// deletes the object; called from one of its own jobs, the thread deletes the object when that
// job returns.
//
// Threads: every operation from any thread. Jobs run without any lock held.
class FPreferWorkerThread : public FThread, public IWorkerThread {
public:
    static constexpr const char* kDefaultName = "Prefer Worker Thread";
    // The lowest level: this thread only uses time that nothing else wants.
    static constexpr std::int32_t kPriority = 0;

    // name: null gives kDefaultName.
    explicit FPreferWorkerThread(const char* name = nullptr);

    // Queues the job (borrowed until finished()) without a context. False once terminate() began.
    [[nodiscard]] bool addJob(FWorkClass* job, void* data) override;
    // As addJob with a context object, referenced while the job waits or runs; false, queuing
    // nothing, when a job of the same context waits.
    [[nodiscard]] bool addJobWithContext(FWorkClass* job, FObject* context, void* data);
    // True when the running job has the context; otherwise moves that context's waiting job to
    // the front, false when none waits.
    [[nodiscard]] bool prefer(const FObject* context);
    // Asks the running job to abort(false) and starts no further job until resume().
    void pause() override;
    void resume() override;
    // Ends the pause, asks the running job to abort(true) and drops every waiting job in order
    // (abort(true) and finished(), never doWork). The thread goes on with later jobs.
    void abortAll();
    // As abortAll, then waits for the running job to be finished and deletes this object.
    void terminate() override;

protected:
    // Only terminate() destroys the thread.
    ~FPreferWorkerThread() override = default;

    std::int32_t run() override;

private:
    [[nodiscard]] bool queueJob(FWorkClass* job, FObject* context, void* data);
    [[nodiscard]] bool takeNextJob();
    void finishCurrentJob();
    // Drops the waiting jobs and asks the running one to abort(true).
    void abortRunningAndDropWaiting();

    FEvent m_event;
    // Guards the queue, the running job and its context, and the start.
    FLock m_queueLock;
    Services::detail::ContextJobQueue m_queue;
    Services::detail::ContextJobQueue::Entry m_current;
    bool m_started = false;
    std::atomic<bool> m_terminating = false;
    std::atomic<bool> m_paused = false;
    // Set when terminate() came from a job of this thread: the thread deletes the object.
    std::atomic<bool> m_deleteWhenDone = false;
};
