// Replaces the global operator new and delete of this test program, counting each allocation.
// The memory comes from malloc and goes back to free, so the sanitizers still check every use.

#include "CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Initialized at compile time, so it is ready even when constructors of other static objects
// allocate before main.
std::atomic<std::uint64_t> s_allocations = 0;

// The attempt is counted before malloc runs, so a failed one counts too. Size 0 becomes 1 because
// malloc(0) may return null, which callers would take for lack of memory.
void* allocate(std::size_t size) noexcept
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    void* memory = nullptr;
    // posix_memalign refuses alignments below the size of a pointer, so smaller ones are raised:
    // with 8-byte pointers, 4 becomes 8.
    const auto bytes
        = static_cast<std::size_t>(alignment) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(alignment);
    return ::posix_memalign(&memory, bytes, size == 0 ? 1 : size) == 0 ? memory : nullptr;
}

// Ordinary operator new must never return null, so failure becomes an exception here; the nothrow
// forms call allocate directly.
void* allocateOrThrow(std::size_t size)
{
    if (void* memory = allocate(size))
        return memory;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    if (void* memory = allocateAligned(size, alignment))
        return memory;
    throw std::bad_alloc();
}

} // namespace

namespace NetTestSupport {

std::uint64_t countAllocations()
{
    // Relaxed order is enough for a tally: no other data is published through it.
    return s_allocations.load(std::memory_order_relaxed);
}

} // namespace NetTestSupport

// Single, array, aligned and nothrow forms are all replaced, so none bypasses the counter. Each
// reaches one counting helper once.
void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}

// Memory from malloc and from posix_memalign both goes back through free, so all the delete forms
// below do the same and can ignore size and alignment. Replacing them together with operator new
// keeps the pairs matched.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
