#pragma once

class FWorkClass;

// A runner of jobs on a thread of its own, as callers that only queue jobs see it.
class IWorkerThread {
public:
    // Queues the job (borrowed until its finished() is called). False when the runner no longer
    // takes jobs; the job then stays the caller's.
    [[nodiscard]] virtual bool addJob(FWorkClass* job, void* data) = 0;
    // Ends the runner; see the implementation for what becomes of queued jobs.
    virtual void terminate() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;

protected:
    ~IWorkerThread() = default;
};
