#include "tests/core/AllocationWatch.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Part of the sanitizer runtime's interface: hooks it calls on every allocation and release.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*onAllocate)(const volatile void*, std::size_t), void (*onRelease)(const volatile void*));
#define ALLOCATION_HOOKS 1
#endif

namespace TestSupport {

namespace {

std::atomic<bool> g_watching { false };
std::atomic<std::size_t> g_largest { 0 };

[[maybe_unused]] void onAllocate(const volatile void*, std::size_t size)
{
    if (!g_watching.load(std::memory_order_relaxed))
        return;
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) { }
}

[[maybe_unused]] void onRelease(const volatile void*) { }

#ifdef ALLOCATION_HOOKS
// Installed while the program starts, before any test thread exists, as the runtime requires.
const bool g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onAllocate, onRelease) > 0;
#else
const bool g_hooksInstalled = false;
#endif

} // namespace

AllocationWatch::AllocationWatch()
{
    g_largest = 0;
    g_watching = true;
}

AllocationWatch::~AllocationWatch()
{
    g_watching = false;
}

bool AllocationWatch::isAvailable()
{
    return g_hooksInstalled;
}

std::size_t AllocationWatch::largest() const
{
    return g_largest;
}

} // namespace TestSupport
