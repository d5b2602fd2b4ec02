#pragma once

#include <cstddef>

namespace Remote::JSON {

// Scratch memory for the JSON reader's and writer's stacks: chunks from the C allocator handed out
// front to back and never freed one by one. Each thread has its own pool (forThread), emptied at
// the start of every parse or write, so its first chunk is reused by every later one.
//
// The allocator concept of the JSON engine: Malloc, Realloc and a Free that does nothing. Blocks
// start on 8-byte boundaries, so the engine's stack records are aligned.
//
// Threads: one pool per thread; never shared.
class MemoryPool {
public:
    static constexpr bool kNeedFree = false;
    static constexpr std::size_t kChunkCapacity = 65536;

    // Starts with one chunk of kChunkCapacity bytes.
    MemoryPool();
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // The calling thread's pool, made on first use and emptied on every call: memory it handed
    // out earlier on this thread is invalid from then on.
    [[nodiscard]] static MemoryPool& forThread();

    // Frees every chunk but the oldest, which becomes unused.
    void reset();

    // Null only when the C allocator fails.
    void* Malloc(std::size_t size);
    // Grows in place when the block is the newest one and its chunk has room; otherwise copies
    // into a fresh block. A smaller size keeps the block.
    void* Realloc(void* block, std::size_t oldSize, std::size_t newSize);
    static void Free(void*) { }

    // Bytes held in chunks, for tests of the pool's bounds.
    [[nodiscard]] std::size_t capacityBytes() const;

private:
    struct Chunk;
    [[nodiscard]] Chunk* addChunk(std::size_t minimumBytes);

    Chunk* m_chunks = nullptr; // newest first
    void* m_last = nullptr; // the newest block, which may grow in place
};

} // namespace Remote::JSON
