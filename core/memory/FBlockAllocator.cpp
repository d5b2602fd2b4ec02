/*
 * Carves requests out of large blocks by a first-fit walk over headers kept in the blocks
 * themselves; there is no separate free list. Each header gives the distance to the next one, and
 * a zeroed header marks where the untouched tail begins. Blocks are tried in the order they were
 * made. Freeing only clears a flag; splitting and joining wait for a later walk. One lock covers
 * the block list, the headers and the block size.
 */
#include "core/memory/FBlockAllocator.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

namespace {

constexpr std::uint32_t kMarker = 0x424C4B41;

struct Header {
    std::uint32_t marker;
    std::uint32_t payload; // 0: the rest of the block was never used
    std::uint8_t inUse;
    std::uint8_t reserved[3];
};
static_assert(sizeof(Header) == FBlockAllocator::kHeaderSize);

// Headers follow payloads of any length, so they are copied in and out, never read in place.
Header load(const std::byte* memory, std::size_t offset)
{
    Header header;
    std::memcpy(&header, memory + offset, sizeof header);
    return header;
}

void store(std::byte* memory, std::size_t offset, std::uint32_t payload, bool inUse)
{
    const Header header { kMarker, payload, std::uint8_t(inUse ? 1 : 0), {} };
    std::memcpy(memory + offset, &header, sizeof header);
}

} // namespace

FBlockAllocator::FBlockAllocator(std::int32_t initialBlockSize)
    : m_blockSize(std::size_t(std::max(initialBlockSize, 1)))
{ }

FBlockAllocator::~FBlockAllocator() = default;

std::size_t FBlockAllocator::blockCount()
{
    std::lock_guard guard(m_lock);
    return m_blocks.size();
}

std::size_t FBlockAllocator::nextBlockSize()
{
    std::lock_guard guard(m_lock);
    return m_blockSize;
}

void* FBlockAllocator::allocate(std::uint32_t size)
{
    if (size == 0 || size > std::numeric_limits<std::uint32_t>::max() - kHeaderSize)
        return nullptr;
    // Held through both helpers, which take no lock themselves.
    std::lock_guard guard(m_lock);
    for (Block& block : m_blocks)
        if (void* payload = allocateIn(block, size))
            return payload;
    return allocateInNewBlock(size);
}

void* FBlockAllocator::allocateIn(Block& block, std::uint32_t size)
{
    std::byte* memory = block.memory.get();
    const std::size_t needed = size + kHeaderSize;
    std::optional<std::size_t> smallFree; // a free piece just before, too small on its own
    for (std::size_t offset = 0; offset + needed <= block.size;) {
        const Header header = load(memory, offset);
        // Checked before the marker, because the tail is still zero and has none. What follows the
        // new piece stays zero and becomes the new tail.
        if (header.payload == 0) {
            store(memory, offset, size, true);
            return memory + offset + kHeaderSize;
        }
        const std::size_t next = offset + kHeaderSize + header.payload;
        // A damaged header gives no usable distance to the next one, so the walk leaves this block
        // and the caller tries the next.
        if (header.marker != kMarker || next > block.size)
            return nullptr;
        if (header.inUse) {
            smallFree.reset();
        } else if (header.payload >= size) {
            // A split leaves a rest of more than size + 12 bytes, so it never gets payload 0,
            // which would read as untouched tail. For size 30 the limit is 84: a payload of 100
            // becomes 30 and 58, one of 84 is handed out whole. The 64-bit type keeps the doubling
            // from wrapping.
            const bool split = header.payload > 2 * std::uint64_t(size) + 24;
            store(memory, offset, split ? size : header.payload, true);
            if (split)
                store(memory, offset + kHeaderSize + size, header.payload - size - kHeaderSize, false);
            return memory + offset + kHeaderSize;
        } else if (smallFree && load(memory, *smallFree).payload + kHeaderSize + header.payload >= size) {
            // The second header becomes payload too: free pieces of 20 and 30 give 20 + 12 + 30 =
            // 62 bytes.
            const std::size_t joined = load(memory, *smallFree).payload + kHeaderSize + header.payload;
            store(memory, *smallFree, static_cast<std::uint32_t>(joined), true);
            return memory + *smallFree + kHeaderSize;
        } else {
            smallFree = offset;
        }
        offset = next;
    }
    return nullptr;
}

void* FBlockAllocator::allocateInNewBlock(std::uint32_t size)
{
    // From 1024, a request of 512 leaves the size alone, one of 600 gives 2048 and one of 3000
    // gives 8192.
    if (m_blockSize / 2 < size) {
        while (m_blockSize < size)
            m_blockSize *= 2;
        m_blockSize *= 2;
    }
    // Tiny blocks must still hold a header with the piece.
    while (m_blockSize < size + kHeaderSize)
        m_blockSize *= 2;
    m_blocks.push_back({ m_blockSize, std::make_unique<std::byte[]>(m_blockSize) });
    std::byte* memory = m_blocks.back().memory.get();
    store(memory, 0, size, true);
    return memory + kHeaderSize;
}

void FBlockAllocator::free(void* payload)
{
    if (payload == nullptr)
        return;
    const auto address = reinterpret_cast<std::uintptr_t>(payload);
    std::lock_guard guard(m_lock);
    for (Block& block : m_blocks) {
        std::byte* memory = block.memory.get();
        const auto start = reinterpret_cast<std::uintptr_t>(memory);
        // Counting the header in keeps the offset below from going under zero.
        if (address < start + kHeaderSize || address >= start + block.size)
            continue;
        const std::size_t offset = address - start - kHeaderSize;
        const Header header = load(memory, offset);
        // The payload size is kept, since later walks need it to step over the piece.
        if (header.marker == kMarker)
            store(memory, offset, header.payload, false);
        return;
    }
}
