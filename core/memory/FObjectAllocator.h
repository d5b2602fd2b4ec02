#pragma once

#include "core/threads/FLock.h"

#include <cstdint>
#include <memory>
#include <vector>

class FObjectBlock;

// Hands out equal slots from blocks of FObjectBlock::kSlotCount slots, made as needed (the first
// at construction) and freed when the allocator is destroyed. Freeing a slot twice, or an address
// that is no slot in use, is detected and refused. Any thread may allocate and free.
class FObjectAllocator {
public:
    // An element size of 0 counts as 1.
    explicit FObjectAllocator(std::uint16_t elementSize);
    FObjectAllocator(const FObjectAllocator&) = delete;
    FObjectAllocator& operator=(const FObjectAllocator&) = delete;
    ~FObjectAllocator();

    [[nodiscard]] std::size_t blockCount();

    // A slot from the first block with room. Throws std::bad_alloc when a new block cannot be had.
    [[nodiscard]] void* allocate();
    // False, nothing changed, for a slot that is not in use in this allocator (a double free).
    // Null is ignored (true).
    [[nodiscard]] bool free(void* slot);

private:
    const std::uint16_t m_elementSize;
    FLock m_lock;
    std::vector<std::unique_ptr<FObjectBlock>> m_blocks;
};
