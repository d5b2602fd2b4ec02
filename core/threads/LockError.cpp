/*
 * Keeps one process-wide handler for lock errors; a do-nothing default stands in for null, so
 * reporting needs no check.
 */
#include "core/threads/LockError.h"

#include <atomic>

namespace {

void ignoreLockError(std::int32_t) { }

std::atomic<LockErrorHandler> g_lockErrorHandler { ignoreLockError };

} // namespace

void setLockErrorHandler(LockErrorHandler handler)
{
    g_lockErrorHandler = handler ? handler : ignoreLockError;
}

void reportLockError(std::int32_t code)
{
    g_lockErrorHandler.load()(code);
}
