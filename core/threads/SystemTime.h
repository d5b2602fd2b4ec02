#pragma once

#include <cstdint>

// Milliseconds since the system started, from the monotonic clock (never jumps with the wall
// clock). Callable from any thread. The 32-bit form wraps after 2^32 ms (about 49.7 days): callers
// compare differences of two readings, which stay right across the wrap.
[[nodiscard]] std::uint32_t getSystemTimeMs();
[[nodiscard]] std::uint64_t getSystemTimeMs64();
