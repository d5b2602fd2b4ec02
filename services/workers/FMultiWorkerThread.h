#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "core/threads/FEvent.h"
#include "core/threads/FThread.h"
#include "services/workers/detail/JobRecord.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class WorkerThreadPool;

// One thread of a WorkerThreadPool: takes jobs from the pool's shared queue until the pool stops
// it, or until it has waited the pool's idle time-out for a job (then it leaves the pool and
// deletes itself; the pool's oldest thread never does).
//
// Made, started, stopped and deleted by its pool only.
class FMultiWorkerThread : public FThread {
public:
    FMultiWorkerThread(const char* name, WorkerThreadPool& pool);

private:
    friend class WorkerThreadPool;

    // What the pool gives a thread that asks for work.
    struct Assignment {
        enum class Kind { Run, Wait, End };
        Kind kind = Kind::End;
        Services::detail::JobRecord record;
        IPtr<FObject> context;
        std::int32_t waitMs = 0; // for Wait: negative waits without limit
    };

    std::int32_t run() override;
    void runJob(Assignment& assignment);
    // True when woken, false when waitMs ran out.
    [[nodiscard]] bool waitForWork(std::int32_t waitMs);

    // Called by the pool (its destructor) on another thread: the loop ends, the running job is
    // asked to abort(true), the thread is woken.
    void stop();
    // Called by the pool under its lock: when the running job has the context, asks it to
    // abort(true) and wakes the thread, without waiting; the job is finished when its work returns.
    [[nodiscard]] bool abortCurrentJob(const FObject* context);
    // Called by the pool under its lock: the thread no longer belongs to the pool.
    void detach() { m_pool.store(nullptr); }
    // Clears the idle flag when it was set; true when this call cleared it.
    [[nodiscard]] bool claimIdle();
    void setIdle(bool idle) { m_idle.store(idle ? 1 : 0); }

    FEvent m_event;
    std::atomic<bool> m_terminating = false;
    std::atomic<std::int32_t> m_idle = 0;
    std::atomic<WorkerThreadPool*> m_pool;
    // Guards the running job and its context between the thread and the pool.
    std::mutex m_jobMutex;
    FWorkClass* m_currentJob = nullptr;
    const FObject* m_currentContext = nullptr;
};
