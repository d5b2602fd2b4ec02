/*
 * Stream calls on a Buffer, with no position kept beside the Buffer's own fill size. Code that
 * changes the fill size elsewhere thus moves this stream and its clones too.
 */
#include "files/streams/FBufferStream.h"

#include "core/memory/Buffer.h"
#include "core/streaming/SeekMode.h"

IPtr<CmObject> FBufferStream::clone() const
{
    return adopt(new FBufferStream(*this));
}

void FBufferStream::rewind()
{
    static_cast<void>(m_buffer.setFillSize(0)); // zero always fits
}

std::int64_t FBufferStream::readRaw(void* buffer, std::int32_t count)
{
    if (count <= 0 || buffer == nullptr)
        return 0;
    // The end is reported once; the next read starts again at the first byte, and a write after it
    // overwrites from there.
    if (m_buffer.fillSize() == m_buffer.size()) {
        static_cast<void>(m_buffer.setFillSize(0)); // zero always fits
        return 0;
    }
    return m_buffer.get(buffer, static_cast<std::uint32_t>(count));
}

std::int64_t FBufferStream::writeRaw(const void* buffer, std::int32_t count)
{
    if (count < 0 || !m_buffer.put(buffer, static_cast<std::uint32_t>(count)))
        return 0;
    return count;
}

std::int64_t FBufferStream::seek(std::int64_t position, std::int32_t mode)
{
    // The -1 stays for an unknown mode and fails the range check below. From the end, the offset
    // is subtracted: in a Buffer of size 100, 10 gives position 90.
    std::int64_t target = -1;
    if (mode == kSeekFromStart)
        target = position;
    else if (mode == kSeekFromCurrent)
        target = std::int64_t(m_buffer.fillSize()) + position;
    else if (mode == kSeekFromEnd)
        target = std::int64_t(m_buffer.size()) - position;
    // Counting back from the end never grows the Buffer; the other modes make room for the position.
    const bool fits = target >= 0 && target <= std::int64_t(Buffer::kMaxSize)
        && (mode == kSeekFromEnd || m_buffer.grow(static_cast<std::uint32_t>(target)));
    if (fits)
        static_cast<void>(m_buffer.setFillSize(static_cast<std::uint32_t>(target)));
    return m_buffer.fillSize();
}

std::int64_t FBufferStream::tell()
{
    return m_buffer.fillSize();
}
