#pragma once

#include <cstdint>

// The process-wide hook that hears the errors of the platform form of FRwLock. Codes above 0 are
// the system's error numbers (errno values) from the platform lock; the others are below.
inline constexpr std::int32_t kLockNotHeld = -1; // released without being held, or held at thread end
inline constexpr std::int32_t kLockNoThreadKey = -2; // no per-thread record can be kept
inline constexpr std::int32_t kLockReadHeldForWrite = -3; // write asked for while holding only a read
inline constexpr std::int32_t kLockTableFull = -4; // the thread already holds 16 different locks

using LockErrorHandler = void (*)(std::int32_t code);

// Replaces the hook; null installs the default, which does nothing. The hook is called on the thread
// that met the error, possibly while it ends, and may be called from several threads at once.
void setLockErrorHandler(LockErrorHandler handler);
void reportLockError(std::int32_t code);
