#pragma once

#include "core/threads/RWLockRecursion.h"

#include <pthread.h>

// The system's reader/writer lock, made re-entrant per thread through RWLockRecursion: a thread
// takes the system lock only at its first hold and releases it at its last. The writer may take
// the write or read lock again; a thread holding only a read lock is refused the write lock. A
// refused call leaves the lock as it was and reports its error through reportLockError (codes in
// LockError.h, or the system's error number). Any thread may use it.
class PlatformRwLock {
public:
    PlatformRwLock();
    PlatformRwLock(const PlatformRwLock&) = delete;
    PlatformRwLock& operator=(const PlatformRwLock&) = delete;
    // No thread may hold it any more.
    ~PlatformRwLock();

    [[nodiscard]] bool isValid() const { return m_initError == 0; }

    void lockRead() { lock(RWLockRecursion::Mode::Read); }
    void unlockRead() { unlock(RWLockRecursion::Mode::Read); }
    void lockWrite() { lock(RWLockRecursion::Mode::Write); }
    void unlockWrite() { unlock(RWLockRecursion::Mode::Write); }

private:
    // The calling thread's record; null, reported, when the lock or the record is unusable.
    [[nodiscard]] RWLockRecursion* callerRecord() const;
    void lock(RWLockRecursion::Mode mode);
    void unlock(RWLockRecursion::Mode mode);

    pthread_rwlock_t m_lock;
    const int m_initError;
};
