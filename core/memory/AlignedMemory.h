#pragma once

#include <cstddef>

// Memory whose address is a multiple of the alignment, which must be a power of two of at least
// 2 (any other alignment gives null). Throws OutOfMemory when the memory cannot be had. Callable
// from any thread; the block is released with freeAligned and nothing else.
[[nodiscard]] void* allocateAligned(std::size_t size, std::size_t alignment);
// Null is accepted.
void freeAligned(void* block);
