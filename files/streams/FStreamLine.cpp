/*
 * Reads text one byte at a time and hands each line over as a zero-terminated buffer. readLine
 * collects the bytes up to a break, passLineBreaks consumes the breaks that follow, and storeLine
 * copies the text, trimmed on request.
 */
#include "files/streams/FStream.h"

#include "core/memory/Buffer.h"
#include "core/streaming/SeekMode.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

bool isLineBreak(std::uint8_t byte)
{
    return byte == '\r' || byte == '\n';
}

std::string_view trimmed(std::string_view text)
{
    const std::string_view blanks = " \t";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // For a blank, "ab" and a tab, first is 1 and the last kept index is 2, so the length is 2 - 1
    // + 1 = 2.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Reads over the rest of a run of line breaks and steps back onto the byte that ended it.
void passLineBreaks(FStream& stream)
{
    std::uint8_t byte = 0;
    while (stream.readRaw(&byte, 1) == 1) {
        if (!isLineBreak(byte)) {
            stream.seek(-1, kSeekFromCurrent);
            return;
        }
    }
}

bool storeLine(Buffer& line, std::string_view text)
{
    const auto length = static_cast<std::uint32_t>(text.size());
    if (text.size() >= Buffer::kMaxSize || !line.grow(length + 1))
        return false;
    // A line of blanks trims to a view with a null data pointer, which memcpy must not be given
    // even for 0 bytes.
    if (!text.empty())
        std::memcpy(line.data(), text.data(), text.size());
    line.data()[length] = 0;
    return line.setFillSize(length);
}

} // namespace

bool FStream::readLine(Buffer& line, bool trim)
{
    std::uint8_t byte = 0;
    if (readRaw(&byte, 1) != 1)
        return false;
    std::string text;
    bool endedByBreak = false;
    do {
        endedByBreak = isLineBreak(byte);
        if (endedByBreak)
            break;
        text.push_back(static_cast<char>(byte));
    } while (readRaw(&byte, 1) == 1);
    // For "ab\r\n\r\ncd" the loop stopped at the first \r; this call reads the other three breaks
    // and leaves the stream at c.
    if (endedByBreak)
        passLineBreaks(*this);
    return storeLine(line, trim ? trimmed(text) : std::string_view(text));
}
