/*
 * Serves small reads from one block fetched ahead from the inner stream. After such a read the
 * inner stream stands m_bytesLeft bytes beyond m_position, and m_readIndex marks the next unread
 * byte in the block. readRaw first uses up the block, then reads whole blocks directly, then
 * fetches a new block for the rest.
 */
#include "files/streams/FBlockStreamReader.h"

#include "core/streaming/SeekMode.h"
#include "files/detail/SaturatingAdd.h"

#include <algorithm>
#include <cstring>

FBlockStreamReader::FBlockStreamReader(FStream* inner, std::int32_t blockSize)
    : m_inner(inner)
    , m_position(inner ? inner->tell() : 0)
{
    // A block left at size 0 makes readRaw pass every request straight through.
    if (blockSize > 0)
        static_cast<void>(m_block.setSize(static_cast<std::uint32_t>(blockSize)));
}

IPtr<CmObject> FBlockStreamReader::clone() const
{
    auto copy = adopt(new FBlockStreamReader(*this));
    if (copy->m_block.size() != m_block.size())
        return {};
    return copy;
}

void FBlockStreamReader::rewind()
{
    seek(0, kSeekFromStart);
}

void FBlockStreamReader::flush()
{
    if (!m_inner)
        return;
    m_inner->flush();
    m_bytesLeft = 0;
    m_readIndex = 0;
    // The bytes dropped are skipped, not read again: with 3 bytes held, the position moves on by
    // 3.
    m_position = m_inner->tell();
}

std::int32_t FBlockStreamReader::takeHeld(std::uint8_t* destination, std::int32_t count)
{
    const std::int32_t piece = std::min(count, m_bytesLeft);
    std::memcpy(destination, m_block.data() + m_readIndex, std::size_t(piece));
    m_readIndex += static_cast<std::uint32_t>(piece);
    m_bytesLeft -= piece;
    return piece;
}

std::int64_t FBlockStreamReader::readRaw(void* buffer, std::int32_t count)
{
    if (!m_inner || count < 0 || (buffer == nullptr && count > 0))
        return -1;
    auto* destination = static_cast<std::uint8_t*>(buffer);
    const auto blockSize = static_cast<std::int32_t>(m_block.size());
    // With blocks of 8, 3 bytes held and 25 asked, 3 come from the block, 16 directly in two reads
    // and 6 from a newly fetched block, which keeps 2.
    std::int32_t delivered = takeHeld(destination, count);
    bool innerEnded = false;
    // Whole blocks (or everything, without a block) straight from the inner stream.
    while (!innerEnded && count - delivered > 0 && count - delivered >= blockSize) {
        const std::int32_t piece = blockSize > 0 ? blockSize : count - delivered;
        const std::int64_t read = m_inner->readRaw(destination + delivered, piece);
        if (read < 1)
            innerEnded = true;
        else
            delivered += static_cast<std::int32_t>(read);
    }
    // The body runs only with the block used up, so fetching over it loses no unread byte. A short
    // fetch is served and the loop asks again until the inner stream gives nothing.
    while (!innerEnded && delivered < count) {
        const std::int64_t read = m_inner->readRaw(m_block.data(), blockSize);
        if (read < 1)
            break;
        m_readIndex = 0;
        m_bytesLeft = static_cast<std::int32_t>(read);
        delivered += takeHeld(destination + delivered, count - delivered);
    }
    m_position += delivered;
    return delivered;
}

std::int64_t FBlockStreamReader::writeRaw(const void*, std::int32_t)
{
    return 0;
}

std::int64_t FBlockStreamReader::seek(std::int64_t position, std::int32_t mode)
{
    if (!m_inner || (mode != kSeekFromStart && mode != kSeekFromCurrent))
        return -1;
    // A relative move counts from m_position, since the inner stream may already be further on;
    // the inner seek below is absolute for the same reason.
    const std::int64_t target = mode == kSeekFromStart ? position : Files::detail::saturatingAdd(m_position, position);
    if (target < 0)
        return -1;
    const std::int64_t move = target - m_position;
    if ((move < 0 && -move <= std::int64_t(m_readIndex)) || (move >= 0 && move <= m_bytesLeft)) {
        m_readIndex = static_cast<std::uint32_t>(std::int64_t(m_readIndex) + move);
        m_bytesLeft = static_cast<std::int32_t>(m_bytesLeft - move);
        m_position = target;
        return m_position;
    }
    m_inner->seek(target, kSeekFromStart);
    m_readIndex = 0;
    m_bytesLeft = 0;
    m_position = target;
    return m_position;
}
