/*
 * Hands pointers from one thread to another through a fixed ring. Each side stores only its own
 * index, with release, and the other side loads it with acquire, so a slot's content is visible
 * before its index is. Equal indices mean empty, so push leaves one slot unused.
 */
#include "services/workers/FLockFreeQueue.h"

#include <algorithm>

FLockFreeQueue::FLockFreeQueue(std::int32_t capacity, DrainCallback drain)
    : m_capacity(std::max(capacity, 0))
    , m_drain(drain)
    , m_items(m_capacity > 0 ? std::make_unique<void*[]>(static_cast<std::size_t>(m_capacity)) : nullptr)
{ }

FLockFreeQueue::~FLockFreeQueue()
{
    drain();
}

bool FLockFreeQueue::push(void* item)
{
    // Without this test next(0) would give 1, unlike the read index 0, and the store would go
    // through a null array.
    if (m_capacity == 0)
        return false;
    const std::int32_t write = m_writeIndex.load(std::memory_order_relaxed);
    const std::int32_t advanced = next(write);
    // Capacity 4, read 0, write 3: next(3) is 0, so the ring is full with three items.
    if (advanced == m_readIndex.load(std::memory_order_acquire))
        return false;
    m_items[static_cast<std::size_t>(write)] = item;
    m_writeIndex.store(advanced, std::memory_order_release);
    return true;
}

void* FLockFreeQueue::pop()
{
    const std::int32_t read = m_readIndex.load(std::memory_order_relaxed);
    if (read == m_writeIndex.load(std::memory_order_acquire))
        return nullptr;
    void* item = m_items[static_cast<std::size_t>(read)];
    m_readIndex.store(next(read), std::memory_order_release);
    return item;
}

void* FLockFreeQueue::peek() const
{
    const std::int32_t read = m_readIndex.load(std::memory_order_relaxed);
    if (read == m_writeIndex.load(std::memory_order_acquire))
        return nullptr;
    return m_items[static_cast<std::size_t>(read)];
}

void FLockFreeQueue::drain()
{
    while (void* item = pop()) {
        if (m_drain)
            m_drain(item, m_items.get());
    }
}
