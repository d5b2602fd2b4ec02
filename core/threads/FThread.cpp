#include "core/threads/FThread.h"

#include "core/detail/TextWidth.h"
#include "core/threads/IThreadObserver.h"

#include <cerrno>
#include <cstdint>

namespace {
std::atomic<IThreadObserver*> threadObserver = nullptr;
} // namespace

FThread::FThread(const char* name)
    : m_name(name)
{
    if (IThreadObserver* observer = threadObserver.load())
        observer->threadCreated(*this);
}

FThread::~FThread()
{
    if (IThreadObserver* observer = threadObserver.load())
        observer->threadDestroyed(*this);
    std::lock_guard lock(m_mutex);
    if (m_handle != 0) {
        Platform::detachThread(m_handle);
        m_handle = 0;
    }
}

bool FThread::setAffinity(std::int32_t tag)
{
    m_affinity = tag;
    return false;
}

bool FThread::setPriority(std::int32_t level)
{
    m_priority.store(level);
    std::lock_guard lock(m_mutex);
    if (m_handle == 0 || m_joining)
        return false;
    return Platform::useTimeSharingScheduling(m_handle);
}

int FThread::start()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_handle != 0)
            return EBUSY;
        Platform::ThreadHandle handle = 0;
        if (const int error = Platform::createThread(handle, &FThread::entry, this))
            return error;
        m_handle = handle;
        m_cancelRequested.store(false);
        m_exitValue.reset();
    }
    // Only the scheduling class is applied; a thread it fails for runs as created, its level still recorded.
    static_cast<void>(setPriority(m_priority.load()));
    // Notified under the lock: the body may delete this object as soon as it runs, and the woken
    // thread cannot get past the lock before this thread is done with it.
    std::lock_guard lock(m_mutex);
    m_resumed = true;
    m_resumeCondition.notify_one();
    return 0;
}

void* FThread::entry(void* argument)
{
    auto* self = static_cast<FThread*>(argument);
    {
        std::unique_lock lock(self->m_mutex);
        self->m_resumeCondition.wait(lock, [self] { return self->m_resumed; });
        self->m_resumed = false;
    }
    Platform::setCurrentThreadName(Core::detail::TextWidth::view8(self->m_name));
    // The body may delete the object: nothing of it is touched afterwards.
    const std::int32_t result = self->run();
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(result));
}

bool FThread::join(std::int32_t)
{
    Platform::ThreadHandle handle = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_handle == 0)
            return true;
        // Asked before the platform is: a join of the calling thread would wait for ever, and
        // whether the platform notices is not promised.
        if (Platform::isCurrentThread(m_handle))
            return false;
        handle = m_handle;
        m_joining = true;
    }
    void* exitValue = nullptr;
    const int error = Platform::joinThread(handle, exitValue);
    std::lock_guard lock(m_mutex);
    m_joining = false;
    if (error != 0)
        return false;
    m_handle = 0;
    m_exitValue = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(exitValue));
    return true;
}

void FThread::cancel()
{
    std::lock_guard lock(m_mutex);
    if (m_handle != 0)
        m_cancelRequested.store(true);
}

bool FThread::isCurrentThread() const
{
    std::lock_guard lock(m_mutex);
    return m_handle != 0 && Platform::isCurrentThread(m_handle);
}

Platform::ThreadHandle FThread::getHandle() const
{
    std::lock_guard lock(m_mutex);
    return m_handle;
}

void FThread::sleep(std::int32_t milliseconds)
{
    Platform::sleepMs(milliseconds);
}

void FThread::setObserver(IThreadObserver* observer)
{
    threadObserver.store(observer);
}

std::int32_t FThread::run()
{
    return 0;
}
