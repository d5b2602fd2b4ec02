/*
 * Reads and writes an inner stream through one block held in memory. m_position and m_size are
 * this stream's own view; the inner stream is positioned anew before each transfer. A fill size of
 * 0 means that the block is not loaded, and kChanged that it holds bytes still to be written.
 * Unless kKeepBlockOnSeek is set, seek writes back and drops the block when the position leaves
 * it, so readRaw and writeRaw cross block edges by seeking after each piece.
 */
#include "files/streams/FBufferedStream.h"

#include "core/streaming/SeekMode.h"
#include "files/detail/SaturatingAdd.h"
#include "files/streams/FFileStream.h"
#include "files/streams/ISizeableStream.h"

#include <algorithm>
#include <cstring>

FBufferedStream::FBufferedStream(FStream* inner, std::uint32_t blockSize, std::uint8_t flags, BufferPool* pool)
    : m_flags(flags & kWritable)
    , m_pool(pool)
{
    // The block comes first: setStream needs its size to work out m_blockIndex.
    prepareBlock(m_block, blockSize);
    setStream(inner);
}

// Without kChanged, the copy holds the same bytes but leaves writing them to the original.
FBufferedStream::FBufferedStream(const FBufferedStream& other)
    : FStream(other)
    , m_inner(other.m_inner)
    , m_block(other.m_block)
    , m_blockIndex(other.m_blockIndex)
    , m_position(other.m_position)
    , m_size(other.m_size)
    , m_flags(other.m_flags & static_cast<std::uint8_t>(~kChanged))
    , m_pool(other.m_pool)
{ }

FBufferedStream::~FBufferedStream()
{
    if ((m_flags & kWritable) && m_inner) {
        // Order matters, as whole blocks are written: with blocks of 4096 and m_size 5000, writing
        // back block 1 leaves the inner stream at 8192 bytes, and truncateInner then cuts it to
        // 5000 if it can be resized.
        writeBack();
        truncateInner();
    }
    if (m_pool)
        m_pool->recycle(m_block);
}

IPtr<FBufferedStream> FBufferedStream::create(FFileStream* file, std::uint32_t blockSize)
{
    return adopt(new FBufferedStream(file, adjustBlockSize(file, blockSize), kWritable));
}

std::uint32_t FBufferedStream::adjustBlockSize(FStream* stream, std::uint32_t blockSize)
{
    const FFileStream* file = stream ? castObject<FFileStream>(static_cast<FObject*>(stream)) : nullptr;
    if (!file || file->getBlockSize() <= 0)
        return blockSize;
    const auto fileBlockSize = static_cast<std::uint32_t>(file->getBlockSize());
    // For a file block of 4096, 1000 and 6000 both become 4096, while 8192 is kept as a whole
    // multiple.
    return blockSize < fileBlockSize || blockSize % fileBlockSize != 0 ? fileBlockSize : blockSize;
}

void FBufferedStream::prepareBlock(Buffer& block, std::uint32_t blockSize)
{
    if (blockSize == 0)
        return;
    // A block still of size 0 after a failure makes isValid false, and reads and writes answer -1.
    if (m_pool ? m_pool->acquire(block, blockSize) : block.grow(blockSize)) {
        block.setFillSize(0);
        clearForWriting(block);
    }
}

void FBufferedStream::setStream(FStream* inner)
{
    // Changed bytes belong to the old stream and must reach it before m_inner is replaced.
    if (m_inner)
        writeBack();
    m_inner = inner;
    m_flags &= static_cast<std::uint8_t>(~kChanged);
    m_block.setFillSize(0);
    m_position = 0;
    m_size = 0;
    if (!inner)
        return;
    setByteOrder(inner->getByteOrder());
    // The size is found by seeking to the end, so the position is saved first and restored
    // afterwards.
    m_position = inner->tell();
    m_size = inner->seek(0, kSeekFromEnd);
    if (m_size != m_position)
        inner->seek(m_position, kSeekFromStart);
    m_blockIndex = m_block.size() ? m_position / m_block.size() : 0;
}

bool FBufferedStream::isValid() const
{
    return m_block.size() != 0 && (m_flags & kError) == 0;
}

bool FBufferedStream::isBlockInStream() const
{
    return blockStart(m_blockIndex) < m_size;
}

std::int64_t FBufferedStream::blockStart(std::int64_t index) const
{
    return index * std::int64_t(m_block.size());
}

IPtr<CmObject> FBufferedStream::clone() const
{
    auto copy = adopt(new FBufferedStream(*this));
    if (copy->m_block.size() != m_block.size())
        return {};
    return copy;
}

ResultCode FBufferedStream::queryInterface(const TUID& iid, void** object)
{
    if (!m_inner) {
        if (object)
            *object = nullptr;
        return kResultFalse;
    }
    return m_inner->queryInterface(iid, object);
}

void FBufferedStream::rewind()
{
    seek(0, kSeekFromStart);
}

void FBufferedStream::flush()
{
    writeBack();
}

// Called before each piece, with true by readRaw and false by writeRaw; a single block needs no
// preparation.
void FBufferedStream::enterBlock(bool) { }

void FBufferedStream::loadBlock(Buffer& block, std::int64_t index)
{
    const std::int64_t start = blockStart(index);
    // The last block may be short: with m_size 5000 and blocks of 4096, block 1 asks for 904
    // bytes. The fill size then records what was really read, 0 after a failure.
    const std::int64_t wanted = std::min<std::int64_t>(block.size(), m_size - start);
    std::int64_t read = 0;
    if (wanted > 0 && m_inner->seek(start, kSeekFromStart) == start)
        read = m_inner->readRaw(block.data(), static_cast<std::int32_t>(wanted));
    block.setFillSize(static_cast<std::uint32_t>(std::max<std::int64_t>(read, 0)));
}

void FBufferedStream::writeBack()
{
    if (m_block.size() == 0 || !m_inner)
        return;
    // The whole block goes out, including zeros after the last byte used. A failure is kept in
    // kError, and the bytes are not tried again.
    if (m_flags & kChanged) {
        const auto whole = static_cast<std::int32_t>(m_block.size());
        const std::int64_t start = blockStart(m_blockIndex);
        if (m_inner->seek(start, kSeekFromStart) != start || m_inner->writeRaw(m_block.data(), whole) < whole)
            m_flags |= kError;
        m_flags &= static_cast<std::uint8_t>(~kChanged);
    }
    m_block.setFillSize(0);
    clearForWriting(m_block);
}

void FBufferedStream::clearForWriting(Buffer& block) const
{
    // Reads never go past the bytes loaded; only a writable stream lets gaps read as zeros.
    if (m_flags & kWritable)
        block.fill(0);
}

void FBufferedStream::truncateInner()
{
    IPtr<ISizeableStream> sizeable = queryAs<ISizeableStream>(static_cast<FObject*>(m_inner.get()));
    std::int64_t innerSize = 0;
    if (sizeable && sizeable->getStreamSize(&innerSize) == kResultOk && innerSize != m_size)
        static_cast<void>(sizeable->setStreamSize(m_size));
}

std::int64_t FBufferedStream::seek(std::int64_t position, std::int32_t mode)
{
    if (mode == kSeekFromStart)
        m_position = position;
    else if (mode == kSeekFromCurrent)
        m_position = detail::saturatingAdd(m_position, position);
    else if (mode == kSeekFromEnd)
        m_position = detail::saturatingAdd(m_size, position);
    // An unknown mode has left the position as it was. A writable stream may stand past its end;
    // m_size does not change until something is written there.
    m_position = std::max<std::int64_t>(m_position, 0);
    if (!(m_flags & kWritable))
        m_position = std::min(m_position, m_size);
    if (!(m_flags & kKeepBlockOnSeek) && m_block.size() != 0 && m_position / m_block.size() != m_blockIndex) {
        // Must come before m_blockIndex changes, as writeBack derives its target from it.
        writeBack();
        m_blockIndex = m_position / m_block.size();
    }
    return m_position;
}

std::int64_t FBufferedStream::readRaw(void* buffer, std::int32_t count)
{
    if (!m_inner || m_block.size() == 0 || count < 0 || (buffer == nullptr && count > 0))
        return -1;
    auto* destination = static_cast<std::uint8_t*>(buffer);
    std::int64_t copied = 0;
    // With blocks of 4096, 200 bytes from position 4000 take two passes: 96 bytes, a seek to 4096
    // that drops the block, then 104 from block 1.
    while (count > 0) {
        enterBlock(true);
        if (const std::int64_t wanted = bytesToReadPastBlock(count); wanted > 0) {
            const std::int64_t read = readPastBlock(destination + copied, wanted);
            copied += read;
            count -= static_cast<std::int32_t>(read);
            if (read < wanted)
                break; // a short read ends the transfer, as a short block does
            continue;
        }
        if (m_block.fillSize() == 0)
            loadBlock(m_block, m_blockIndex);
        const auto offset = static_cast<std::uint32_t>(m_position % m_block.size());
        // No byte is loaded at this offset: the end of the data or a failed load.
        if (m_block.fillSize() <= offset)
            break;
        const std::uint32_t piece = std::min<std::uint32_t>(m_block.fillSize() - offset, std::uint32_t(count));
        std::memcpy(destination + copied, m_block.data() + offset, piece);
        copied += piece;
        count -= static_cast<std::int32_t>(piece);
        seek(detail::saturatingAdd(m_position, piece), kSeekFromStart);
    }
    return copied;
}

std::int64_t FBufferedStream::bytesToReadPastBlock(std::int32_t count) const
{
    const std::int64_t blockSize = m_block.size();
    // A changed block holds bytes the inner stream does not have yet; the double-buffered stream
    // keeps its block wherever the position goes, so it reads through it.
    if (m_position % blockSize != 0 || count < blockSize || (m_flags & (kChanged | kKeepBlockOnSeek)))
        return 0;
    // With blocks of 4096, 10000 bytes asked at 8192 give 8192, but only 1808 if m_size is 10000.
    // Past the end the result is negative, which readRaw treats as none.
    return std::min<std::int64_t>(count / blockSize * blockSize, m_size - m_position);
}

std::int64_t FBufferedStream::readPastBlock(std::uint8_t* destination, std::int64_t count)
{
    std::int64_t read = 0;
    if (m_inner->seek(m_position, kSeekFromStart) == m_position)
        read = std::max<std::int64_t>(m_inner->readRaw(destination, static_cast<std::int32_t>(count)), 0);
    seek(detail::saturatingAdd(m_position, read), kSeekFromStart);
    return read;
}

std::int64_t FBufferedStream::writeRaw(const void* buffer, std::int32_t count)
{
    if (count < 0)
        m_flags |= kError;
    if (!m_inner || m_block.size() == 0 || !(m_flags & kWritable) || (m_flags & kError))
        return -1;
    if (count == 0)
        return 0;
    if (buffer == nullptr)
        return -1;
    const auto* source = static_cast<const std::uint8_t*>(buffer);
    std::int64_t written = 0;
    while (count > 0) {
        enterBlock(false);
        const auto offset = static_cast<std::uint32_t>(m_position % m_block.size());
        const std::uint32_t piece = std::min<std::uint32_t>(m_block.size() - offset, std::uint32_t(count));
        // The old bytes must be in the block before a part is overwritten, because writeBack
        // writes all of it; otherwise zeros would replace the rest.
        if (isBlockInStream() && m_block.fillSize() == 0)
            loadBlock(m_block, m_blockIndex);
        // Set before the seek below, which writes the block back only when it is marked.
        m_flags |= kChanged;
        std::memcpy(m_block.data() + offset, source + written, piece);
        // Also when the piece starts inside the bytes held and runs past them.
        m_block.setFillSize(std::max(m_block.fillSize(), offset + piece));
        written += piece;
        count -= static_cast<std::int32_t>(piece);
        seek(detail::saturatingAdd(m_position, piece), kSeekFromStart);
        m_size = std::max(m_size, m_position);
        // A write-back that failed during the seek shows up here, and the answer is -1 even when
        // earlier pieces went through.
        if (m_flags & kError)
            return -1;
    }
    return written;
}
