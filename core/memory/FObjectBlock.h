#pragma once

#include "core/containers/BitSet.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A block of kSlotCount equal slots for FObjectAllocator: slots are handed out in index order
// until all were used once, after that freed slots are reused, the last freed first. It knows
// which slots are in use, so a slot freed twice, or an address that is no slot start, is refused
// instead of being handed out twice. Not locked: the allocator serialises the calls.
class FObjectBlock {
public:
    static constexpr std::uint32_t kSlotCount = 65535;

    // An element size of 0 counts as 1.
    explicit FObjectBlock(std::uint16_t elementSize);
    FObjectBlock(const FObjectBlock&) = delete;
    FObjectBlock& operator=(const FObjectBlock&) = delete;

    [[nodiscard]] bool isFull() const;
    [[nodiscard]] bool contains(const void* address) const;
    // A free slot; null when the block is full.
    [[nodiscard]] void* allocate();
    // False, nothing changed, when the address is no slot of this block in use.
    [[nodiscard]] bool free(void* slot);

private:
    const std::size_t m_elementSize;
    std::unique_ptr<std::byte[]> m_slots;
    std::vector<std::uint16_t> m_freeStack;
    std::uint32_t m_usedCount = 0; // slots handed out at least once, in index order
    BitSet m_inUse;
};
