/*
 * Hands out scratch memory by moving an offset through malloc'd chunks, listed newest first.
 * Malloc and the in-place growth of Realloc work only on the head chunk, so m_last, when set, lies
 * in it. Nothing is given back singly: reset() drops all chunks but the oldest, and forThread()
 * calls it before each use.
 */
#include "remote/json/MemoryPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
constexpr std::size_t kAlignment = 8;

// Rounds up to a multiple of 8: 13 gives 20 & ~7 = 16, and 16 stays 16.
std::size_t aligned(std::size_t size)
{
    return (size + kAlignment - 1) & ~(kAlignment - 1);
}
} // namespace

struct Remote::JSON::MemoryPool::Chunk {
    Chunk* next;
    std::size_t capacity;
    std::size_t used;

    [[nodiscard]] char* data() { return reinterpret_cast<char*>(this) + aligned(sizeof(Chunk)); }
};

Remote::JSON::MemoryPool::MemoryPool()
{
    static_cast<void>(addChunk(kChunkCapacity));
}

Remote::JSON::MemoryPool::~MemoryPool()
{
    while (m_chunks) {
        Chunk* next = m_chunks->next;
        std::free(m_chunks);
        m_chunks = next;
    }
}

Remote::JSON::MemoryPool& Remote::JSON::MemoryPool::forThread()
{
    thread_local std::unique_ptr<MemoryPool> pool;
    if (!pool)
        pool = std::make_unique<MemoryPool>();
    pool->reset();
    return *pool;
}

void Remote::JSON::MemoryPool::reset()
{
    // The survivor is the first chunk made, so the memory of one large document is not kept past
    // the next use.
    while (m_chunks && m_chunks->next) {
        Chunk* next = m_chunks->next;
        std::free(m_chunks);
        m_chunks = next;
    }
    if (m_chunks)
        m_chunks->used = 0;
    // The last block may lie in a freed chunk and must not be grown in place.
    m_last = nullptr;
}

Remote::JSON::MemoryPool::Chunk* Remote::JSON::MemoryPool::addChunk(std::size_t minimumBytes)
{
    const std::size_t capacity = std::max(kChunkCapacity, aligned(minimumBytes));
    // Keeps the sum with the header size below from wrapping.
    if (capacity > static_cast<std::size_t>(-1) / 2)
        return nullptr;
    auto* chunk = static_cast<Chunk*>(std::malloc(aligned(sizeof(Chunk)) + capacity));
    if (!chunk)
        return nullptr;
    chunk->next = m_chunks;
    chunk->capacity = capacity;
    chunk->used = 0;
    m_chunks = chunk;
    return chunk;
}

void* Remote::JSON::MemoryPool::Malloc(std::size_t size)
{
    const std::size_t bytes = aligned(size);
    Chunk* chunk = m_chunks;
    // What is left of the previous head chunk stays unused until reset().
    if (!chunk || chunk->capacity - chunk->used < bytes)
        chunk = addChunk(bytes);
    if (!chunk)
        return nullptr;
    char* block = chunk->data() + chunk->used;
    chunk->used += bytes;
    m_last = block;
    return block;
}

void* Remote::JSON::MemoryPool::Realloc(void* block, std::size_t oldSize, std::size_t newSize)
{
    if (!block)
        return Malloc(newSize);
    if (newSize <= oldSize)
        return block;
    if (block == m_last && m_chunks) {
        // With the block at offset 512 and a new size of 700, rounded to 704, used becomes 1216.
        const std::size_t start = static_cast<std::size_t>(static_cast<char*>(block) - m_chunks->data());
        if (aligned(newSize) <= m_chunks->capacity - start) {
            m_chunks->used = start + aligned(newSize);
            return block;
        }
    }
    void* fresh = Malloc(newSize);
    if (fresh)
        std::memcpy(fresh, block, oldSize);
    return fresh;
}

std::size_t Remote::JSON::MemoryPool::capacityBytes() const
{
    std::size_t bytes = 0;
    for (const Chunk* chunk = m_chunks; chunk; chunk = chunk->next)
        bytes += chunk->capacity;
    return bytes;
}
