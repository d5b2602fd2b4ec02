#pragma once

#include <atomic>
#include <cstdint>

// Atomic operations on plain 32-bit values and pointers, each one read-modify-write with a full
// barrier. Every access to a value shared this way, reads included, must go through these (or
// std::atomic_ref) to be free of data races.

// The value before the increment.
inline std::int32_t atomicIncrement(std::int32_t* value)
{
    return std::atomic_ref(*value).fetch_add(1);
}

// The value before the decrement.
inline std::int32_t atomicDecrement(std::int32_t* value)
{
    return std::atomic_ref(*value).fetch_sub(1);
}

// The value after the addition (wrapping like the atomic addition itself).
inline std::int32_t atomicAdd(std::int32_t* value, std::int32_t addend)
{
    const std::int32_t before = std::atomic_ref(*value).fetch_add(addend);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(before) + static_cast<std::uint32_t>(addend));
}

// The value before the addition.
inline std::int32_t atomicFetchAdd(std::int32_t* value, std::int32_t addend)
{
    return std::atomic_ref(*value).fetch_add(addend);
}

// True when the value was the expected one and was replaced.
[[nodiscard]] inline bool atomicCompareAndSwap(std::int32_t* value, std::int32_t expected, std::int32_t replacement)
{
    return std::atomic_ref(*value).compare_exchange_strong(expected, replacement);
}

// True when the pointer was the expected one and was replaced.
template <typename T> bool atomicCompareAndSwapPointer(T** pointer, T* expected, T* replacement)
{
    return std::atomic_ref(*pointer).compare_exchange_strong(expected, replacement);
}
