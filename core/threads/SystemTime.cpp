/*
 * Both readings come from one monotonic clock; the 32-bit form keeps the low half of the 64-bit
 * one.
 */
#include "core/threads/SystemTime.h"

#include "platform/MonotonicClock.h"

std::uint32_t getSystemTimeMs()
{
    return static_cast<std::uint32_t>(getSystemTimeMs64());
}

std::uint64_t getSystemTimeMs64()
{
    return Platform::monotonicMs();
}
