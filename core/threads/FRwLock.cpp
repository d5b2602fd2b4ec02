/*
 * With a platform lock each lock or unlock call goes straight to it; otherwise the counts below
 * decide who may enter. m_guard is held only while the counts are checked and changed, not for as
 * long as a caller holds the lock. Blocked threads sleep on one of two conditions, and the unlock
 * calls wake them to check the counts again.
 */
#include "core/threads/FRwLock.h"

#include "core/threads/PlatformRwLock.h"

#include <cassert>

FRwLock::FRwLock(const char*, Kind kind)
    : m_platform(kind == Kind::Platform ? std::make_unique<PlatformRwLock>() : nullptr)
{ }

FRwLock::~FRwLock() = default;

bool FRwLock::isValid() const
{
    return !m_platform || m_platform->isValid();
}

bool FRwLock::isWriterLocked() const
{
    // m_writer keeps its last value after the lock is released, so it means something only while
    // m_writers is above 0.
    return m_writers > 0 && m_writer == std::this_thread::get_id();
}

void FRwLock::lockRead()
{
    if (m_platform)
        return m_platform->lockRead();
    std::unique_lock lock(m_guard);
    ++m_waitingReaders;
    m_readersMayGo.wait(lock, [this] { return m_writers <= 0 || isWriterLocked(); });
    --m_waitingReaders;
    ++m_readers;
}

void FRwLock::unlockRead()
{
    if (m_platform)
        return m_platform->unlockRead();
    std::lock_guard lock(m_guard);
    assert(m_readers > 0 && "unlockRead needs a matching lockRead");
    --m_readers;
    if (m_waitingWriters > 0)
        m_writersMayGo.notify_all();
}

void FRwLock::lockWrite()
{
    if (m_platform)
        return m_platform->lockWrite();
    std::unique_lock lock(m_guard);
    ++m_waitingWriters;
    // The writer re-enters whatever read locks it took meanwhile: while it writes, every reader
    // is the writer itself.
    m_writersMayGo.wait(lock, [this] { return isWriterLocked() || (m_readers <= 0 && m_writers <= 0); });
    --m_waitingWriters;
    m_writer = std::this_thread::get_id();
    ++m_writers;
}

void FRwLock::unlockWrite()
{
    if (m_platform)
        return m_platform->unlockWrite();
    std::lock_guard lock(m_guard);
    assert(isWriterLocked() && "unlockWrite belongs on the thread that holds the write lock");
    --m_writers;
    // After a nested release m_writers is still above 0; other threads woken here find that and
    // sleep again.
    if (m_waitingWriters > 0)
        m_writersMayGo.notify_all();
    if (m_waitingReaders > 0)
        m_readersMayGo.notify_all();
}
