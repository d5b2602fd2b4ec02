#pragma once

#include "core/threads/FEvent.h"
#include "core/threads/FLock.h"
#include "core/threads/FThread.h"
#include "services/workers/IWorkerThread.h"
#include "services/workers/detail/JobRecord.h"

#include <atomic>
#include <cstdint>
#include <deque>

// Runs queued jobs one after another on a thread of its own, which starts with the first job.
//
// Lifecycle: made with new, never started until a job comes, ended only through terminate(),
// which also deletes the object. terminate() is called from another thread; called from one of
// the worker's own jobs it drops the queued jobs and the thread deletes the object when that job
// returns.
//
// Threads: addJob, addJobFirst, pause and resume from any thread. Jobs run without any lock held.
class FWorkerThread : public FThread, public IWorkerThread {
public:
    static constexpr const char* kDefaultName = "Worker Thread";

    // name: null gives kDefaultName. The priority level is applied when the thread starts.
    explicit FWorkerThread(const char* name = nullptr, std::int32_t priority = kDefaultPriority);

    // Appends the job (borrowed until finished()) and starts the thread on the first one. False
    // once terminate() has begun: the job stays the caller's.
    [[nodiscard]] bool addJob(FWorkClass* job, void* data) override;
    // As addJob, but the job runs before every job queued so far.
    [[nodiscard]] bool addJobFirst(FWorkClass* job, void* data);
    // The running job goes on; no further job starts until resume().
    void pause() override;
    void resume() override;
    // Asks the running job to abort(true), drops every queued job in queue order (abort(true) and
    // finished(), never doWork), waits until the running job has returned and been finished, and
    // deletes this object. Callers drop their pointer.
    void terminate() override;
    // Asks the running job to abort(dropping). Dropping: the job is finished when its work
    // returns. Otherwise it goes back to the front of the queue when its work returns and runs
    // again (dropped unrun if terminate() comes first). False when no job runs.
    [[nodiscard]] bool abortCurrentJob(bool dropping);

protected:
    // Only terminate() destroys a worker thread.
    ~FWorkerThread() override = default;

    // Hooks for subclasses, called on the worker thread; empty here.
    virtual void onJobStart() { }
    virtual void onJobEnd() { }
    virtual void onIdle() { }

    std::int32_t run() override;

private:
    enum class QueueEnd { Back, Front };

    [[nodiscard]] bool queueJob(const Services::detail::JobRecord& record, QueueEnd end);
    [[nodiscard]] bool takeNextJob();
    void finishCurrentJob();
    void waitWhilePaused();

    FEvent m_jobEvent;
    FEvent m_resumeEvent;
    // Guards the queue, the current job and the start.
    FLock m_queueLock;
    std::deque<Services::detail::JobRecord> m_queue;
    bool m_started = false;
    std::atomic<bool> m_terminating = false;
    std::atomic<bool> m_paused = false;
    // Set when terminate() came from a job of this worker: the thread deletes the object.
    std::atomic<bool> m_deleteWhenDone = false;
    Services::detail::JobRecord m_current;
    // Set by abortCurrentJob(false): the running job is queued again instead of finished.
    bool m_runCurrentAgain = false;
};
