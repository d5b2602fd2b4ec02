/*
 * Forwards each call to the recursive mutex, which tracks owner and nesting.
 */
#include "core/threads/FLock.h"

FLock::FLock(const char*) { }

void FLock::lock()
{
    m_mutex.lock();
}

void FLock::unlock()
{
    m_mutex.unlock();
}

bool FLock::tryLock()
{
    return m_mutex.try_lock();
}
