#pragma once

#include "core/threads/FLock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Hands out pieces of any size from large zero-filled blocks. Each piece sits behind a 12-byte
// header (a marker, its payload size, an in-use flag), so pieces are only 4-byte aligned. A free
// piece is reused for a request it can hold (split when it is more than twice as large), and two
// neighbouring free pieces are joined when together they can. When no block has room a new one
// is made; a request of more than half the block size doubles the size of this and later blocks.
// Memory goes back to the system only when the allocator is destroyed, which frees every block.
// Any thread may allocate and free.
class FBlockAllocator {
public:
    static constexpr std::size_t kHeaderSize = 12;

    // A size below 1 counts as 1.
    explicit FBlockAllocator(std::int32_t initialBlockSize);
    FBlockAllocator(const FBlockAllocator&) = delete;
    FBlockAllocator& operator=(const FBlockAllocator&) = delete;
    ~FBlockAllocator();

    [[nodiscard]] std::size_t blockCount();
    // The size of the next block to be made.
    [[nodiscard]] std::size_t nextBlockSize();

    // The piece's payload; null for size 0 or a size that does not fit 32 bits with the header.
    // Throws std::bad_alloc when a new block cannot be had.
    [[nodiscard]] void* allocate(std::uint32_t size);
    // Marks the piece free. A pointer that is not a piece of this allocator is ignored; null too.
    void free(void* payload);

private:
    struct Block {
        std::size_t size;
        std::unique_ptr<std::byte[]> memory;
    };

    [[nodiscard]] static void* allocateIn(Block& block, std::uint32_t size);
    [[nodiscard]] void* allocateInNewBlock(std::uint32_t size);

    FLock m_lock;
    std::vector<Block> m_blocks;
    std::size_t m_blockSize;
};
