#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "core/threads/FLock.h"
#include "objects/CmBuffer.h"

#include <atomic>
#include <cstdint>
#include <vector>

class Buffer;

// Spare memory blocks for buffered streams and archives that need a large block each time they
// are made: they take a spare block's memory when they start and give their memory back when
// they end, instead of allocating anew. A block is taken only when it is at least as large as
// asked for, so it is never reallocated on the way. The pool has no upper limit; trim empties it.
//
// The process has one pool, made on first request and released when the module unloads.
// Threads: every operation may be called from any thread (one lock guards the spare blocks).
class BufferPool : public FObject {
    DECLARE_FOBJECT_CLASS(BufferPool, FObject, "BufferPool")

    // The pool, borrowed; null when it was never made (create false) or the module unloaded.
    [[nodiscard]] static BufferPool* instance(bool create = true);

    BufferPool() = default;

    // Gives the buffer memory for at least size bytes: the first spare block large enough when the
    // buffer has none, otherwise (or when none fits) Buffer::setSize(size). Nothing for size 0.
    // False when the memory cannot be had.
    [[nodiscard]] bool acquire(Buffer& buffer, std::uint32_t size);
    // Keeps the buffer's memory as a spare block and leaves the buffer empty; a buffer without
    // memory is left alone.
    void recycle(Buffer& buffer);
    // Releases spare blocks from the end until at most count remain; nothing for a negative count.
    void trim(std::int32_t count);
    // A spare block of at least size bytes, out of the pool; a new one of that size when none fits
    // or size is 0.
    [[nodiscard]] IPtr<CmBuffer> takeBlock(std::uint32_t size);
    // Keeps the block as a spare one; a block without memory is only let go. Null is ignored.
    void putBlock(IPtr<CmBuffer> block);

    [[nodiscard]] std::int32_t spareCount() const;

private:
    // The index of the first spare block of at least size bytes; -1 when none. Under the lock.
    [[nodiscard]] std::int32_t indexOfFit(std::uint32_t size) const;

    mutable FLock m_lock;
    std::vector<IPtr<CmBuffer>> m_spares;
    static inline std::atomic<BufferPool*> s_instance = nullptr;
};
