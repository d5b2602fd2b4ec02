#include "services/workers/FMultiWorkerThread.h"

#include "services/workers/WorkerThreadPool.h"

namespace {

// A thread that waits without a time limit still looks at its flags this often.
constexpr std::int32_t kRecheckMs = 1000;

} // namespace

FMultiWorkerThread::FMultiWorkerThread(const char* name, WorkerThreadPool& pool)
    : FThread(name)
    , m_pool(&pool)
{ }

std::int32_t FMultiWorkerThread::run()
{
    using Kind = Assignment::Kind;
    while (!m_terminating.load()) {
        // The pool outlives every thread it has not let go: its destructor joins them.
        WorkerThreadPool* pool = m_pool.load();
        if (!pool)
            break;
        Assignment assignment = pool->assign(*this);
        if (assignment.kind == Kind::End)
            break;
        if (assignment.kind == Kind::Run) {
            runJob(assignment);
            continue;
        }
        if (waitForWork(assignment.waitMs))
            continue;
        const WorkerThreadPool::Retirement retirement = pool->retire(*this);
        if (retirement == WorkerThreadPool::Retirement::Leave) {
            // Out of the pool's list: nobody else will delete this object or touch the pool for it.
            delete this;
            return 0;
        }
        if (retirement == WorkerThreadPool::Retirement::Stopped)
            break;
    }
    return 0;
}

void FMultiWorkerThread::runJob(Assignment& assignment)
{
    {
        std::lock_guard lock(m_jobMutex);
        m_currentJob = assignment.record.job;
        m_currentContext = assignment.context.get();
    }
    Services::detail::runWork(assignment.record);
    {
        std::lock_guard lock(m_jobMutex);
        m_currentJob = nullptr;
        m_currentContext = nullptr;
    }
    assignment.record.job->finished();
    assignment.context = nullptr;
}

bool FMultiWorkerThread::waitForWork(std::int32_t waitMs)
{
    if (waitMs == 0)
        return false;
    if (waitMs < 0) {
        static_cast<void>(m_event.waitTimeout(kRecheckMs)); // either way the thread asks again
        return true;
    }
    return m_event.waitTimeout(waitMs);
}

void FMultiWorkerThread::stop()
{
    m_terminating.store(true);
    {
        std::lock_guard lock(m_jobMutex);
        if (m_currentJob)
            m_currentJob->abort(true);
    }
    m_event.signal();
}

bool FMultiWorkerThread::abortCurrentJob(const FObject* context)
{
    {
        std::lock_guard lock(m_jobMutex);
        if (!m_currentJob || m_currentContext != context)
            return false;
        m_currentJob->abort(true);
    }
    m_event.signal();
    return true;
}

bool FMultiWorkerThread::claimIdle()
{
    std::int32_t expected = 1;
    return m_idle.compare_exchange_strong(expected, 0);
}
