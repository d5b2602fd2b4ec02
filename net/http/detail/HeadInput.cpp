/*
 * Reads an HTTP head without taking a byte beyond it. readHead peeks at a chunk, lets the scanner
 * say how much belongs to the head and takes just that, so a body that follows stays in the input.
 */
#include "net/http/detail/HeadInput.h"

#include "files/streams/FStream.h"
#include "net/streams/NStream.h"

#include <algorithm>
#include <array>

namespace Net::detail {

std::int32_t StreamHeadInput::peek(char* buffer, std::int32_t length)
{
    const std::int64_t start = m_stream.tell();
    const std::int64_t count = m_stream.readRaw(buffer, length);
    // Going back leaves the bytes for take(). A failed read is reported as 0, which readHead
    // treats as an incomplete head.
    if (m_stream.seek(start, 0) < 0)
        return -1;
    return static_cast<std::int32_t>(std::max<std::int64_t>(count, 0));
}

bool StreamHeadInput::take(std::int32_t count)
{
    return m_stream.seek(m_stream.tell() + count, 0) >= 0;
}

std::int32_t ConnectionHeadInput::peek(char* buffer, std::int32_t length)
{
    using namespace std::chrono;
    // The deadline is one moment for all peeks, so each waits only for the time left.
    const auto leftMs = duration_cast<milliseconds>(m_deadline - steady_clock::now()).count();
    if (leftMs <= 0)
        return -1;
    return m_stream.peekInput(buffer, length, static_cast<std::int32_t>(std::min<std::int64_t>(leftMs, INT32_MAX)));
}

bool ConnectionHeadInput::take(std::int32_t count)
{
    std::array<char, 4096> discard {};
    while (count > 0) {
        // Taking 10000 bytes reads 4096, 4096 and 1808.
        const std::int32_t chunk = std::min<std::int32_t>(count, discard.size());
        if (m_stream.read(discard.data(), chunk) != chunk)
            return false;
        count -= chunk;
    }
    return true;
}

HeadFault readHead(HeadInput& input, std::string& head)
{
    HeadScanner scanner;
    std::array<char, 4096> chunk {};
    head.clear();
    while (scanner.getState() == HeadScanner::State::NeedMore) {
        const std::int32_t count = input.peek(chunk.data(), chunk.size());
        if (count <= 0)
            return HeadFault::Incomplete;
        const std::size_t looked = scanner.feed(std::string_view(chunk.data(), static_cast<std::size_t>(count)));
        if (scanner.getState() == HeadScanner::State::Refused)
            return scanner.getFault();
        // Only the scanned part is taken: bytes after the head's end remain unread.
        if (!input.take(static_cast<std::int32_t>(looked)))
            return HeadFault::Incomplete;
        head.append(chunk.data(), looked);
    }
    return HeadFault::None;
}

} // namespace Net::detail
