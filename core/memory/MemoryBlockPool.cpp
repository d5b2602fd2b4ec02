/*
 * Keeps released blocks in a list linked through their first bytes, and turns to malloc and free,
 * outside the lock, when the list is empty or full.
 */
#include "core/memory/MemoryBlockPool.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>

MemoryBlockPool::MemoryBlockPool(std::int32_t maximumKept, std::int32_t blockSize)
    : m_maximumKept(maximumKept)
    , m_blockSize(std::max(blockSize, std::int32_t(sizeof(FreeBlock))))
{ }

// Takes no lock, so no other thread may still be using the pool. Blocks handed out and not
// released are not freed.
MemoryBlockPool::~MemoryBlockPool()
{
    while (m_freeList) {
        FreeBlock* next = m_freeList->next;
        std::free(m_freeList);
        m_freeList = next;
    }
}

std::int32_t MemoryBlockPool::keptCount()
{
    std::lock_guard guard(m_lock);
    return m_keptCount;
}

void* MemoryBlockPool::allocate()
{
    {
        std::lock_guard guard(m_lock);
        if (m_freeList) {
            FreeBlock* block = m_freeList;
            m_freeList = block->next;
            --m_keptCount;
            return block;
        }
    }
    return std::malloc(std::size_t(m_blockSize));
}

void MemoryBlockPool::release(void* block)
{
    if (block == nullptr)
        return;
    {
        std::lock_guard guard(m_lock);
        // With a negative maximum this fails even at 0 kept.
        if (m_keptCount < m_maximumKept) {
            m_freeList = new (block) FreeBlock { m_freeList };
            ++m_keptCount;
            return;
        }
    }
    std::free(block);
}
