#pragma once

#include "platform/PlatformApi.h"

#include <cstdint>
#include <pthread.h>
#include <string_view>

// The system calls behind a thread object: creation, joining, naming, scheduling and sleeping.
// Results are the system's error numbers (0 is success).
namespace Platform {

// A system thread; 0 stands for none (the system never hands out 0).
using ThreadHandle = pthread_t;
using ThreadEntry = void* (*)(void* argument);

// Starts entry(argument) on a new thread with the default attributes.
[[nodiscard]] PLATFORM_API int createThread(ThreadHandle& handle, ThreadEntry entry, void* argument);
// Waits without limit for the thread's end and hands back the value its entry returned. Joining
// the calling thread itself fails at once (EDEADLK).
[[nodiscard]] PLATFORM_API int joinThread(ThreadHandle handle, void*& exitValue);
// Lets the thread free itself when it ends; the handle must not be used afterwards.
PLATFORM_API void detachThread(ThreadHandle handle);
[[nodiscard]] PLATFORM_API bool isCurrentThread(ThreadHandle handle);

// The system keeps 15 bytes of a thread name: longer names are cut there, empty ones ignored.
inline constexpr std::size_t kMaxSystemThreadNameBytes = 15;
PLATFORM_API void setCurrentThreadName(std::string_view name);

// Every thread runs under normal time-sharing (SCHED_OTHER): real-time policies would let a busy
// thread starve the machine. Switches the thread back when something else changed it. False when
// the thread's scheduling cannot be read or set.
[[nodiscard]] PLATFORM_API bool useTimeSharingScheduling(ThreadHandle handle);

// Blocks the calling thread for the time on the monotonic clock (signals do not cut it short);
// 0 returns at once, a negative time blocks for ever.
PLATFORM_API void sleepMs(std::int32_t milliseconds);

} // namespace Platform
