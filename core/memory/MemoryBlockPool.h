#pragma once

#include "core/threads/FLock.h"

#include <cstdint>

// Recycles blocks of one size: released blocks are kept, up to a maximum, and handed out again
// before new ones are allocated (the last one kept first). Any thread may allocate and release.
// Blocks come from the C allocator; the pool frees the ones it keeps when it is destroyed.
class MemoryBlockPool {
public:
    // Blocks are at least the size of a pointer; a negative maximum keeps none.
    MemoryBlockPool(std::int32_t maximumKept, std::int32_t blockSize);
    MemoryBlockPool(const MemoryBlockPool&) = delete;
    MemoryBlockPool& operator=(const MemoryBlockPool&) = delete;
    ~MemoryBlockPool();

    [[nodiscard]] std::int32_t blockSize() const { return m_blockSize; }
    [[nodiscard]] std::int32_t keptCount();

    // A kept block, or a new one; null when the C allocator has none.
    [[nodiscard]] void* allocate();
    // Keeps the block while fewer than the maximum are kept, else frees it. The block must come
    // from this pool's allocate; null is ignored.
    void release(void* block);

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    const std::int32_t m_maximumKept;
    const std::int32_t m_blockSize;
    FLock m_lock;
    std::int32_t m_keptCount = 0;
    FreeBlock* m_freeList = nullptr;
};
