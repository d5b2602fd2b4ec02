#pragma once

// A job for a worker thread or the worker pool. A runner calls doWork on its own thread, with no
// lock held, and then finished exactly once; a job that is dropped unrun gets abort(true) and
// then finished, never doWork. Jobs usually delete themselves in finished, so a runner never
// touches a job after finished.
class FWorkClass {
public:
    FWorkClass() = default;
    FWorkClass(const FWorkClass&) = delete;
    FWorkClass& operator=(const FWorkClass&) = delete;
    virtual ~FWorkClass() = default;

    // The work; data is the value given when the job was queued.
    virtual void doWork(void* data) = 0;
    // The runner is done with the job (run or dropped).
    virtual void finished() = 0;
    // Asks a running or queued job to stop early; dropping is true when the job is dropped or its
    // runner ends, false when the runner only pauses. Called from another thread than doWork's,
    // with the runner's lock held: it must not wait for doWork. Does nothing here.
    virtual void abort(bool dropping) { static_cast<void>(dropping); }
};
