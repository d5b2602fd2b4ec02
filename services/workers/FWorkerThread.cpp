/*
 * Runs borrowed jobs from a deque that callers fill at either end and one thread empties from the
 * front. queueJob starts that thread and signals it; run waits out a pause, moves the front job to
 * m_current, works it unlocked, then finishes or requeues it. The deque, m_current and the rerun
 * flag change under m_queueLock, while the stop and pause flags are atomics the loop polls.
 */
#include "services/workers/FWorkerThread.h"

#include <mutex>
#include <utility>

using Services::detail::JobRecord;

namespace {

// Waits are bounded: a waiting worker looks at its flags again at least this often.
constexpr std::int32_t kRecheckMs = 1000;

} // namespace

FWorkerThread::FWorkerThread(const char* name, std::int32_t priority)
    : FThread(name ? name : kDefaultName)
{
    static_cast<void>(setPriority(priority)); // not started yet: start() applies it
}

bool FWorkerThread::addJob(FWorkClass* job, void* data)
{
    return queueJob({ job, data }, QueueEnd::Back);
}

bool FWorkerThread::addJobFirst(FWorkClass* job, void* data)
{
    return queueJob({ job, data }, QueueEnd::Front);
}

bool FWorkerThread::queueJob(const JobRecord& record, QueueEnd end)
{
    {
        std::lock_guard lock(m_queueLock);
        if (m_terminating.load() || !record.job)
            return false;
        if (end == QueueEnd::Front)
            m_queue.push_front(record);
        else
            m_queue.push_back(record);
        if (!m_started) {
            m_started = true;
            if (start() != 0) {
                m_started = false;
                // The lock has been held since the push, so the new record is still at the end it
                // was added to.
                m_queue.erase(end == QueueEnd::Front ? m_queue.begin() : m_queue.end() - 1);
                return false;
            }
        }
    }
    m_jobEvent.signal();
    return true;
}

void FWorkerThread::pause()
{
    if (!m_paused.exchange(true))
        m_resumeEvent.reset();
}

void FWorkerThread::resume()
{
    if (m_paused.exchange(false))
        m_resumeEvent.signal();
}

void FWorkerThread::terminate()
{
    // Set before the lock is taken: a racing queueJob either gets its job in ahead of the loop
    // below, which drops it, or sees the flag and refuses.
    m_terminating.store(true);
    m_paused.store(false);
    {
        std::lock_guard lock(m_queueLock);
        if (m_current.job)
            m_current.job->abort(true);
        while (!m_queue.empty()) {
            const JobRecord record = m_queue.front();
            m_queue.pop_front();
            Services::detail::dropJob(record);
        }
    }
    m_jobEvent.signal();
    m_resumeEvent.signal();
    if (isCurrentThread()) {
        m_deleteWhenDone.store(true);
        return;
    }
    static_cast<void>(join()); // false only for a thread joining itself, excluded above
    delete this;
}

bool FWorkerThread::abortCurrentJob(bool dropping)
{
    std::lock_guard lock(m_queueLock);
    if (!m_current.job)
        return false;
    m_current.job->abort(dropping);
    // The last call before the job returns decides: false then true finishes it once, without a
    // rerun.
    m_runCurrentAgain = !dropping;
    return true;
}

std::int32_t FWorkerThread::run()
{
    while (!m_terminating.load()) {
        waitWhilePaused();
        if (takeNextJob()) {
            onJobStart();
            Services::detail::runWork(m_current); // only this thread changes m_current
            onJobEnd();
            finishCurrentJob();
        } else if (!m_terminating.load()) {
            // Reached on every look that finds no job, so an idle worker calls this again after
            // each time-out.
            onIdle();
            static_cast<void>(m_jobEvent.waitTimeout(kRecheckMs)); // a time-out only looks again
        }
    }
    if (m_deleteWhenDone.load())
        delete this;
    return 0;
}

bool FWorkerThread::takeNextJob()
{
    std::lock_guard lock(m_queueLock);
    if (m_terminating.load() || m_queue.empty())
        return false;
    // Copied and popped under one lock, so terminate finds the job either queued or current.
    m_current = m_queue.front();
    m_queue.pop_front();
    return true;
}

void FWorkerThread::finishCurrentJob()
{
    std::lock_guard lock(m_queueLock);
    // m_current is emptied first because finished() may delete the job. With A requeued and B
    // waiting, the order becomes A, B.
    const JobRecord done = std::exchange(m_current, {});
    // After terminate() began (it asked the job to abort) the job is not run again.
    if (std::exchange(m_runCurrentAgain, false) && !m_terminating.load())
        m_queue.push_front(done);
    else
        done.job->finished();
}

void FWorkerThread::waitWhilePaused()
{
    while (m_paused.load() && !m_terminating.load())
        static_cast<void>(m_resumeEvent.waitTimeout(kRecheckMs));
}
