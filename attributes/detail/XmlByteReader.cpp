/*
 * Holds a window of stream bytes in which those from m_begin to m_end are unread. peek calls fill
 * when it looks past the window, and giveBackUnread empties it again by stepping the stream back.
 */
#include "attributes/detail/XmlByteReader.h"

#include "core/streaming/SeekMode.h"
#include "files/streams/FStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Attributes::detail {

XmlByteReader::XmlByteReader(std::uint32_t blockBytes)
    : m_blockBytes(std::max<std::uint32_t>(blockBytes, 1))
{ }

void XmlByteReader::setStream(FStream* stream)
{
    m_stream = stream;
    m_begin = 0;
    m_end = 0;
}

bool XmlByteReader::fill(std::uint32_t count)
{
    if (m_stream == nullptr)
        return false;
    // The unread bytes move to the front, so that m_end is their number and can be compared with
    // count.
    if (m_begin > 0) {
        std::memmove(m_bytes.data(), m_bytes.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // A block reader asks for whole blocks; an unbuffered one for exactly what is missing.
    const std::uint32_t wanted = m_blockBytes == 1 ? count : std::max(count, m_end + m_blockBytes);
    // With blocks of 4096, 2 bytes unread and 3 asked for, wanted is 4098.
    if (m_bytes.size() < wanted)
        m_bytes.resize(wanted);
    // A short read goes round again; bytes gained before the input ends stay unread.
    while (m_end < count) {
        const std::uint32_t room = std::min<std::uint32_t>(wanted - m_end, std::numeric_limits<std::int32_t>::max());
        const std::int64_t read = m_stream->readRaw(m_bytes.data() + m_end, static_cast<std::int32_t>(room));
        if (read <= 0)
            return false;
        m_end += static_cast<std::uint32_t>(std::min<std::int64_t>(read, room));
    }
    return true;
}

void XmlByteReader::giveBackUnread()
{
    if (m_stream == nullptr)
        return;
    // The stream stands after the whole block: at 4096 with 96 unread, it goes back to 4000.
    const std::int64_t position = m_stream->tell() - unreadBytes();
    static_cast<void>(m_stream->seek(position, kSeekFromStart));
    m_begin = 0;
    m_end = 0;
}

} // namespace Attributes::detail
