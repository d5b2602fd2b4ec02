/*
 * Keeps used memory blocks in one list under one lock and hands them out again. A block leaves the
 * list as it is handed out, so two callers cannot get the same one. Buffers trade memory with the
 * pooled blocks through take.
 */
#include "objects/BufferPool.h"

#include "core/base/Singleton.h"

#include <mutex>
#include <utility>

BufferPool* BufferPool::instance(bool create)
{
    return singletonInstance(s_instance, create);
}

std::int32_t BufferPool::indexOfFit(std::uint32_t size) const
{
    // First fit, not best fit: with spares of 64, 8 and 16 bytes, a request for 10 takes the 64.
    for (std::size_t i = 0; i < m_spares.size(); ++i)
        if (m_spares[i]->size() >= size)
            return static_cast<std::int32_t>(i);
    return -1;
}

bool BufferPool::acquire(Buffer& buffer, std::uint32_t size)
{
    if (size == 0)
        return true;
    // A buffer that already has memory skips the pool and goes to setSize.
    if (!buffer.data()) {
        IPtr<CmBuffer> spare;
        {
            std::lock_guard locked(m_lock);
            if (const std::int32_t index = indexOfFit(size); index >= 0) {
                spare = std::move(m_spares[std::size_t(index)]);
                m_spares.erase(m_spares.begin() + index);
            }
        }
        if (spare) {
            buffer.take(*spare);
            return true;
        }
    }
    return buffer.setSize(size);
}

void BufferPool::recycle(Buffer& buffer)
{
    if (!buffer.data())
        return;
    // The block is made and filled before locking, so the lock covers only the push.
    auto block = makeObject<CmBuffer>();
    block->take(buffer);
    std::lock_guard locked(m_lock);
    m_spares.push_back(std::move(block));
}

void BufferPool::trim(std::int32_t count)
{
    if (count < 0)
        return;
    // Declared outside the locked scope so that the blocks outlive the lock; of five spares,
    // trim(2) moves out the last three.
    std::vector<IPtr<CmBuffer>> released;
    {
        std::lock_guard locked(m_lock);
        while (m_spares.size() > std::size_t(count)) {
            released.push_back(std::move(m_spares.back()));
            m_spares.pop_back();
        }
    }
    // Released outside the lock.
}

IPtr<CmBuffer> BufferPool::takeBlock(std::uint32_t size)
{
    if (size > 0) {
        std::lock_guard locked(m_lock);
        if (const std::int32_t index = indexOfFit(size); index >= 0) {
            IPtr<CmBuffer> block = std::move(m_spares[std::size_t(index)]);
            m_spares.erase(m_spares.begin() + index);
            return block;
        }
    }
    return makeObject<CmBuffer>(size);
}

void BufferPool::putBlock(IPtr<CmBuffer> block)
{
    if (!block || !block->data())
        return;
    std::lock_guard locked(m_lock);
    m_spares.push_back(std::move(block));
}

std::int32_t BufferPool::spareCount() const
{
    std::lock_guard locked(m_lock);
    return static_cast<std::int32_t>(m_spares.size());
}
