#include "net/messenger/NImportantMessageThread.h"

#include "net/messenger/NetMessageWork.h"

namespace {

constexpr std::int32_t kPriority = 1;

} // namespace

NImportantMessageThread::NImportantMessageThread(NetMessageWork* work)
    : FThread("Important Message")
    , m_work(work)
{
    static_cast<void>(setPriority(kPriority)); // not started yet: start() applies it
}

bool NImportantMessageThread::launch(NetMessageWork* work)
{
    auto* thread = new NImportantMessageThread(work);
    if (thread->start() == 0)
        return true;
    work->abort(true);
    work->finished();
    delete thread;
    return false;
}

std::int32_t NImportantMessageThread::run()
{
    m_work->doWork(nullptr);
    m_work->finished();
    // The last act: deleting the object detaches its thread.
    delete this;
    return 0;
}
