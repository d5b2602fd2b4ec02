/*
 * Splits the work between the inherited block, which takes writes, and a second block that serves
 * reads elsewhere. A read picks its block by index for each piece; a write goes through the base
 * class, whose enterBlock call moves the first block. Both paths share the position and rely on
 * the block indexes to tell which bytes each block holds.
 */
#include "files/streams/FDoubleBufferedStream.h"

#include "core/streaming/SeekMode.h"
#include "files/detail/SaturatingAdd.h"

#include <algorithm>
#include <cstring>

FDoubleBufferedStream::FDoubleBufferedStream(
    FStream* inner, std::uint32_t blockSize, std::uint8_t flags, BufferPool* pool)
    : FBufferedStream(inner, blockSize, flags, pool)
{
    // Takes the first block's actual size, which rounding or the pool may have made larger than
    // requested, because indexes and offsets are worked out from that size for both blocks.
    prepareBlock(m_secondBlock, m_block.size());
    m_flags |= kKeepBlockOnSeek;
    m_writeBlockIndex = m_blockIndex;
}

FDoubleBufferedStream::~FDoubleBufferedStream()
{
    if (m_pool)
        m_pool->recycle(m_secondBlock);
}

IPtr<CmObject> FDoubleBufferedStream::clone() const
{
    auto copy = adopt(new FDoubleBufferedStream(*this));
    // A buffer copy that got no memory shows as a differing size.
    if (copy->m_block.size() != m_block.size() || copy->m_secondBlock.size() != m_secondBlock.size())
        return {};
    return copy;
}

void FDoubleBufferedStream::enterBlock(bool reading)
{
    const std::int64_t index = m_position / m_block.size();
    if (index == m_blockIndex)
        return;
    if (!reading) {
        // Copied before writeBack, which empties the first block. If the copy fails, index -1
        // makes a later read load the block from the inner stream.
        if (m_secondBlock.assign(m_block))
            m_secondBlockIndex = m_blockIndex;
        else
            m_secondBlockIndex = -1;
        m_writeBlockIndex = index;
    }
    writeBack();
    m_blockIndex = index;
}

std::int64_t FDoubleBufferedStream::readSecondBlock(std::uint8_t* destination, std::int32_t count)
{
    // With 4096-byte blocks, position 5000 is offset 904 of block 1.
    const auto offset = static_cast<std::uint32_t>(m_position % m_block.size());
    if (m_secondBlock.fillSize() <= offset)
        return 0;
    const std::uint32_t piece = std::min<std::uint32_t>(m_secondBlock.fillSize() - offset, std::uint32_t(count));
    std::memcpy(destination, m_secondBlock.data() + offset, piece);
    seek(Files::detail::saturatingAdd(m_position, piece), kSeekFromStart);
    return piece;
}

std::int64_t FDoubleBufferedStream::readRaw(void* buffer, std::int32_t count)
{
    if (!m_inner || m_block.size() == 0 || count < 0 || (buffer == nullptr && count > 0))
        return -1;
    auto* destination = static_cast<std::uint8_t*>(buffer);
    std::int64_t copied = 0;
    while (count > 0) {
        const std::int64_t index = m_position / m_block.size();
        std::int64_t piece = 0;
        if (index == m_writeBlockIndex && index != m_secondBlockIndex) {
            // Within the block being written, never into the next one: seeking does not move it.
            const auto left = static_cast<std::int32_t>(m_block.size() - m_position % m_block.size());
            piece = FBufferedStream::readRaw(destination + copied, std::min(count, left));
            if (piece < 0)
                return piece;
        } else {
            if (index != m_secondBlockIndex) {
                loadBlock(m_secondBlock, index);
                m_secondBlockIndex = index;
            }
            piece = readSecondBlock(destination + copied, count);
        }
        // Nothing more to read; without this stop the loop would never end.
        if (piece == 0)
            break;
        copied += piece;
        count -= static_cast<std::int32_t>(piece);
    }
    return copied;
}
