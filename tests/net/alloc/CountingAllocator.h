#pragma once

#include <cstdint>

namespace NetTestSupport {

// The allocations made through operator new, in every thread, since the program started. The
// program that links CountingAllocator.cpp counts them; the count only grows.
[[nodiscard]] std::uint64_t countAllocations();

} // namespace NetTestSupport
