/*
 * Serialises calls on a list of blocks with one lock: allocation searches for the first block with
 * room, freeing for the one whose memory holds the address.
 */
#include "core/memory/FObjectAllocator.h"

#include "core/memory/FObjectBlock.h"

#include <algorithm>
#include <mutex>

FObjectAllocator::FObjectAllocator(std::uint16_t elementSize)
    : m_elementSize(elementSize)
{
    m_blocks.push_back(std::make_unique<FObjectBlock>(m_elementSize));
}

// Defined here because destroying the blocks needs the full FObjectBlock type, which the header
// only declares.
FObjectAllocator::~FObjectAllocator() = default;

std::size_t FObjectAllocator::blockCount()
{
    std::lock_guard guard(m_lock);
    return m_blocks.size();
}

void* FObjectAllocator::allocate()
{
    std::lock_guard guard(m_lock);
    auto withRoom = std::find_if(m_blocks.begin(), m_blocks.end(), [](const auto& block) { return !block->isFull(); });
    if (withRoom == m_blocks.end()) {
        m_blocks.push_back(std::make_unique<FObjectBlock>(m_elementSize));
        // Growing the vector invalidates the earlier iterator, so it is fetched again.
        withRoom = std::prev(m_blocks.end());
    }
    return (*withRoom)->allocate();
}

bool FObjectAllocator::free(void* slot)
{
    if (slot == nullptr)
        return true;
    std::lock_guard guard(m_lock);
    const auto owner
        = std::find_if(m_blocks.begin(), m_blocks.end(), [slot](const auto& block) { return block->contains(slot); });
    return owner != m_blocks.end() && (*owner)->free(slot);
}
