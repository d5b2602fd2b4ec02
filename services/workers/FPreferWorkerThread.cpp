#include "services/workers/FPreferWorkerThread.h"

#include <mutex>
#include <utility>

using Services::detail::ContextJobQueue;
using Services::detail::JobRecord;

namespace {

// A waiting thread looks at its flags again at least this often.
constexpr std::int32_t kRecheckMs = 1000;

} // namespace

FPreferWorkerThread::FPreferWorkerThread(const char* name)
    : FThread(name ? name : kDefaultName)
{
    static_cast<void>(setPriority(kPriority)); // not started yet: start() applies it
}

bool FPreferWorkerThread::addJob(FWorkClass* job, void* data)
{
    return queueJob(job, nullptr, data);
}

bool FPreferWorkerThread::addJobWithContext(FWorkClass* job, FObject* context, void* data)
{
    return queueJob(job, context, data);
}

bool FPreferWorkerThread::queueJob(FWorkClass* job, FObject* context, void* data)
{
    std::lock_guard lock(m_queueLock);
    if (m_terminating.load() || !job || !m_queue.push(JobRecord { job, data }, context))
        return false;
    if (!m_started) {
        m_started = true;
        if (start() != 0) {
            m_started = false;
            static_cast<void>(m_queue.takeAll()); // only this job: it stays the caller's
            return false;
        }
    }
    // A running thread takes the next job by itself; a paused one is woken by resume().
    if (!m_paused.load() && !m_current.record.job)
        m_event.signal();
    return true;
}

bool FPreferWorkerThread::prefer(const FObject* context)
{
    std::lock_guard lock(m_queueLock);
    if (context && m_current.context.get() == context)
        return true;
    return m_queue.promote(context);
}

void FPreferWorkerThread::pause()
{
    std::lock_guard lock(m_queueLock);
    if (m_current.record.job)
        m_current.record.job->abort(false);
    m_paused.store(true);
}

void FPreferWorkerThread::resume()
{
    m_paused.store(false);
    m_event.signal();
}

void FPreferWorkerThread::abortAll()
{
    m_paused.store(false);
    abortRunningAndDropWaiting();
    m_event.signal();
}

void FPreferWorkerThread::terminate()
{
    m_terminating.store(true);
    abortAll();
    if (isCurrentThread()) {
        m_deleteWhenDone.store(true);
        return;
    }
    static_cast<void>(join()); // false only for a thread joining itself, excluded above
    delete this;
}

void FPreferWorkerThread::abortRunningAndDropWaiting()
{
    // Under the lock, so that the running job is finished only after every dropped one.
    std::lock_guard lock(m_queueLock);
    if (m_current.record.job)
        m_current.record.job->abort(true);
    Services::detail::dropJobs(m_queue.takeAll());
}

std::int32_t FPreferWorkerThread::run()
{
    while (!m_terminating.load()) {
        if (!m_paused.load() && takeNextJob()) {
            Services::detail::runWork(m_current.record); // only this thread changes m_current
            finishCurrentJob();
        } else if (!m_terminating.load()) {
            static_cast<void>(m_event.waitTimeout(kRecheckMs)); // a time-out only looks again
        }
    }
    if (m_deleteWhenDone.load())
        delete this;
    return 0;
}

bool FPreferWorkerThread::takeNextJob()
{
    std::lock_guard lock(m_queueLock);
    if (m_terminating.load() || m_queue.empty())
        return false;
    m_current = m_queue.pop();
    return true;
}

void FPreferWorkerThread::finishCurrentJob()
{
    std::lock_guard lock(m_queueLock);
    m_current.record.job->finished();
    m_current = {};
}
