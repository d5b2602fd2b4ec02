/*
 * Keeps free elements in a list threaded through their own memory: allocation pops the head and
 * freeing pushes a new one, so the last freed is handed out first. An empty list is refilled from
 * a new chunk.
 */
#include "core/memory/FFixedSizeAllocator.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace {

// With 8-byte pointers, 20 becomes (20 + 7) / 8 * 8 = 24, and 0 or less becomes 8.
std::size_t roundedElementSize(std::int32_t elementSize)
{
    constexpr std::size_t kLinkSize = sizeof(void*);
    const std::size_t size = std::max<std::size_t>(std::size_t(std::max(elementSize, 1)), kLinkSize);
    return (size + kLinkSize - 1) / kLinkSize * kLinkSize;
}

} // namespace

FFixedSizeAllocator::FFixedSizeAllocator(std::int32_t elementsPerChunk, std::int32_t elementSize)
    : m_elementsPerChunk(std::size_t(std::max(elementsPerChunk, 1)))
    , m_elementSize(roundedElementSize(elementSize))
{ }

FFixedSizeAllocator::~FFixedSizeAllocator() = default;

std::size_t FFixedSizeAllocator::chunkCount()
{
    std::lock_guard guard(m_lock);
    return m_chunks.size();
}

void* FFixedSizeAllocator::allocate()
{
    std::lock_guard guard(m_lock);
    if (m_freeList == nullptr)
        addChunk();
    FreeElement* element = m_freeList;
    m_freeList = element->next;
    return element;
}

void FFixedSizeAllocator::free(void* element)
{
    if (element == nullptr)
        return;
    std::lock_guard guard(m_lock);
    m_freeList = new (element) FreeElement { m_freeList };
}

// Needs the lock held and the list empty, since the head is overwritten. If memory cannot be had,
// the throw comes before the list changes.
void FFixedSizeAllocator::addChunk()
{
    m_chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(m_elementsPerChunk * m_elementSize));
    std::byte* chunk = m_chunks.back().get();
    // Linked in address order, so the chunk is handed out from its start.
    FreeElement* next = nullptr;
    for (std::size_t i = m_elementsPerChunk; i-- > 0;)
        next = new (chunk + i * m_elementSize) FreeElement { next };
    m_freeList = next;
}
