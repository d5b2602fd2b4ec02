/*
 * Writes and reads length-prefixed text records in which a UTF-8 marker tells 16-bit text from
 * 8-bit text. The writer puts the marker last, while the reader accepts it at either end.
 */
#include "files/detail/StringRecord.h"

#include "core/FStreamer.h"
#include "core/SeekMode.h"
#include "core/String.h"

#include <cstring>
#include <string>
#include <vector>

namespace StringRecord {
namespace {

constexpr unsigned char kUtf8Marker[3] = { 0xEF, 0xBB, 0xBF };

bool hasMarkerAt(const std::vector<char>& bytes, std::size_t offset)
{
    return std::memcmp(bytes.data() + offset, kUtf8Marker, sizeof kUtf8Marker) == 0;
}

bool writeBytes(FStreamer& streamer, const char* bytes, std::int32_t count)
{
    return streamer.writeRaw(bytes, count) == count;
}

} // namespace

bool write(FStreamer& streamer, const String& text)
{
    // Empty 16-bit text is also written as a bare 0, so it reads back as 8-bit.
    if (text.isEmpty())
        return streamer.writeInt32(0);
    String bytes(text);
    if (text.isWide() && !bytes.convertTo8Bit(CodePage::UTF8))
        return false;
    // The width is asked of the original, since the copy is 8-bit by now. A 16-bit "é" gives C3 A9
    // 00 EF BB BF: count 3 + 3 = 6.
    const std::int32_t withZero = bytes.length() + 1;
    const std::int32_t marker = text.isWide() ? std::int32_t(sizeof kUtf8Marker) : 0;
    return streamer.writeInt32(withZero + marker) && writeBytes(streamer, bytes.text8(), withZero)
        && writeBytes(streamer, reinterpret_cast<const char*>(kUtf8Marker), marker);
}

bool read(FStreamer& streamer, String& text)
{
    std::int32_t count = 0;
    if (!streamer.readInt32(count) || count > FStreamer::kMaxStringBytes) {
        if (count > 0)
            streamer.seek(count, kSeekFromCurrent);
        return false;
    }
    // Cleared before the bytes are read, so a short read leaves it empty. A negative count also
    // reads as empty text.
    text.assign("", 0);
    if (count < 1)
        return true;
    std::vector<char> bytes(std::size_t(count) + 1, 0);
    if (streamer.readRaw(bytes.data(), count) != count)
        return false;

    const char* data = bytes.data();
    // Index of the expected zero, counted from the start of the text. For count 6 with a marker it
    // is 6 - 4 = 2, at whichever end the marker stands.
    std::size_t end = std::size_t(count) - 1;
    bool utf8 = false;
    if (count >= 4 && (hasMarkerAt(bytes, std::size_t(count) - 3) || hasMarkerAt(bytes, 0))) {
        utf8 = true;
        end = std::size_t(count) - 4;
        if (!hasMarkerAt(bytes, std::size_t(count) - 3))
            data += sizeof kUtf8Marker; // a leading marker
    }
    // A record without its zero still keeps every byte.
    const std::size_t length = data[end] == 0 ? end : end + 1;
    // The copy supplies a zero where the record has none, which matters when marker bytes follow
    // the text directly.
    const std::string terminated(data, length);
    if (!utf8) {
        text.assign(terminated.c_str(), std::int32_t(length), false);
        return true;
    }
    return text.fromUtf8(terminated.c_str());
}

} // namespace StringRecord
