/*
 * Puts each request to the calling thread's record first and goes on to the system lock only when
 * the record answers Platform. In unlock too the record is updated before the system lock is let
 * go. Both directions start at callerRecord, so a lock whose initialisation failed touches
 * neither.
 */
#include "core/threads/PlatformRwLock.h"

#include "core/threads/LockError.h"

#include <cerrno>

PlatformRwLock::PlatformRwLock()
    : m_initError(pthread_rwlock_init(&m_lock, nullptr))
{
    if (m_initError != 0)
        reportLockError(m_initError);
}

PlatformRwLock::~PlatformRwLock()
{
    if (isValid())
        pthread_rwlock_destroy(&m_lock);
}

RWLockRecursion* PlatformRwLock::callerRecord() const
{
    if (!isValid()) {
        reportLockError(EINVAL);
        return nullptr;
    }
    return RWLockRecursion::forCurrentThread();
}

void PlatformRwLock::lock(RWLockRecursion::Mode mode)
{
    RWLockRecursion* record = callerRecord();
    if (!record || record->enter(this, mode) != RWLockRecursion::Step::Platform)
        return;
    // This call may block. The record already holds the entry by now, which does no harm since no
    // other thread reads it.
    const int error
        = mode == RWLockRecursion::Mode::Read ? pthread_rwlock_rdlock(&m_lock) : pthread_rwlock_wrlock(&m_lock);
    if (error != 0) {
        reportLockError(error);
        // The entry has depth 1, so leave frees it and answers Platform; that answer is dropped
        // because there is no system hold to release.
        static_cast<void>(record->leave(this, mode)); // not taken: forget the entry just added
    }
}

void PlatformRwLock::unlock(RWLockRecursion::Mode mode)
{
    RWLockRecursion* record = callerRecord();
    if (!record || record->leave(this, mode) != RWLockRecursion::Step::Platform)
        return;
    if (const int error = pthread_rwlock_unlock(&m_lock))
        reportLockError(error);
}
