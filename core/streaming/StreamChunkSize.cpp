#include "core/streaming/StreamChunkSize.h"

#include "core/streaming/FStreamer.h"
#include "core/streaming/SeekMode.h"

bool StreamChunkSize::beginWrite()
{
    m_position = m_streamer.tell();
    return m_streamer.writeInt32(0);
}

std::int32_t StreamChunkSize::endWrite()
{
    if (m_position == kNone)
        return 0;
    const std::int64_t end = m_streamer.tell();
    const auto size = static_cast<std::int32_t>(end - m_position - kSizeBytes);
    const bool written = m_streamer.seek(m_position, kSeekFromStart) == m_position && m_streamer.writeInt32(size);
    const bool returned = m_streamer.seek(end, kSeekFromStart) == end;
    return written && returned ? size : -1;
}

namespace {

// The bytes from the position to the end of a stream that knows its end; -1 when it does not.
std::int64_t bytesLeft(FStreamer& streamer)
{
    const std::int64_t here = streamer.tell();
    if (here < 0)
        return -1;
    const std::int64_t end = streamer.seek(0, kSeekFromEnd);
    if (streamer.seek(here, kSeekFromStart) != here || end < here)
        return -1;
    return end - here;
}

} // namespace

std::int32_t StreamChunkSize::beginRead()
{
    const std::int64_t start = m_streamer.tell();
    std::int32_t size = 0;
    const bool read = m_streamer.readInt32(size) && size >= 0;
    // A chunk cannot be longer than what a sized stream still holds.
    const std::int64_t left = read ? bytesLeft(m_streamer) : -1;
    if (!read || (left >= 0 && size > left)) {
        m_position = kNone;
        return -1;
    }
    m_position = start + kSizeBytes + size;
    return size;
}

void StreamChunkSize::endRead()
{
    if (m_position >= 0)
        m_streamer.seek(m_position, kSeekFromStart);
}
