#pragma once

#include "core/threads/FLock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Hands out elements of one size carved from chunks of many elements; freed elements are reused
// before a new chunk is made. Memory goes back to the system only when the allocator is
// destroyed, which frees every chunk (elements still in use included). Any thread may allocate and
// free. Elements are aligned for a pointer.
class FFixedSizeAllocator {
public:
    // The element size is raised to a multiple of the pointer size (a free element holds a
    // link); at least one element per chunk.
    FFixedSizeAllocator(std::int32_t elementsPerChunk, std::int32_t elementSize);
    FFixedSizeAllocator(const FFixedSizeAllocator&) = delete;
    FFixedSizeAllocator& operator=(const FFixedSizeAllocator&) = delete;
    ~FFixedSizeAllocator();

    [[nodiscard]] std::size_t elementSize() const { return m_elementSize; }
    [[nodiscard]] std::size_t chunkCount();

    // Throws std::bad_alloc when a new chunk cannot be had.
    [[nodiscard]] void* allocate();
    // The element must come from this allocator's allocate; null is ignored.
    void free(void* element);

private:
    struct FreeElement {
        FreeElement* next;
    };

    void addChunk();

    const std::size_t m_elementsPerChunk;
    const std::size_t m_elementSize;
    FLock m_lock;
    FreeElement* m_freeList = nullptr;
    std::vector<std::unique_ptr<std::byte[]>> m_chunks;
};
