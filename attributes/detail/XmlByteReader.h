#pragma once

#include <cstdint>
#include <vector>

class FStream;

namespace Attributes::detail {

// The XML tokenizer's view of its stream: bytes taken in blocks through the stream's raw read,
// with look-ahead of any number of bytes kept in memory instead of stepping the stream back, so a
// stream that cannot seek reads as well as one that can. The block size is the most the reader
// asks the stream for at once beyond what a look-ahead needs: 1 takes no byte past the ones looked
// at, so whatever follows the XML stays in the stream.
//
// A read that answers 0 or less is the end of input; it is asked again at the next look, so a
// stream that grows can be read on. The stream is borrowed. Not locked.
class XmlByteReader {
public:
    static constexpr int kEnd = -1;

    explicit XmlByteReader(std::uint32_t blockBytes);

    void setStream(FStream* stream);

    // The byte at the given distance ahead of the next one (0 is the next), or kEnd when the input
    // ends before it.
    [[nodiscard]] int peek(std::uint32_t ahead = 0)
    {
        if (m_end - m_begin > ahead || fill(ahead + 1))
            return m_bytes[m_begin + ahead];
        return kEnd;
    }
    // Takes the next byte, or answers kEnd.
    [[nodiscard]] int next()
    {
        const int byte = peek();
        if (byte != kEnd)
            ++m_begin;
        return byte;
    }
    // Passes over bytes already looked at.
    void skip(std::uint32_t count) { m_begin += count; }

    // The bytes taken from the stream but not yet consumed.
    [[nodiscard]] std::uint32_t unreadBytes() const { return m_end - m_begin; }
    // Steps the stream back over the unread bytes (when it can seek) and forgets them, so that the
    // stream stands right after the last byte consumed.
    void giveBackUnread();

private:
    // Reads until at least count bytes are unread; false when the input ends first.
    bool fill(std::uint32_t count);

    FStream* m_stream = nullptr;
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_begin = 0;
    std::uint32_t m_end = 0;
    std::uint32_t m_blockBytes;
};

} // namespace Attributes::detail
