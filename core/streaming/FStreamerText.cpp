/*
 * Moves text between memory and the raw stream operations in three forms: plain bytes or lines,
 * zero-terminated text whose leading mark tells UTF-8 from the system code page, and bytes with a
 * count before them. UTF-16 text is converted in memory, before writing or after reading. Reading
 * terminated text collects its bytes first and hands them to storeStringUtf8, which needs no
 * stream. Only the count depends on the byte order.
 */
#include "core/streaming/FStreamer.h"

#include "core/memory/Buffer.h"
#include "core/text/String.h"

#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
// The array has a fourth byte, the literal's own zero, which must not be written.
constexpr std::int32_t kUtf8MarkLength = 3;
// Growth step of the buffer that collects a text's bytes.
constexpr std::uint32_t kTextGrowthStep = 1024;
constexpr std::size_t kMaxWritable = std::numeric_limits<std::int32_t>::max() - 1;

} // namespace

std::int64_t FStreamer::writeString8(const char* text, bool withTerminator)
{
    if (text == nullptr)
        return 0;
    const std::size_t count = std::strlen(text) + (withTerminator ? 1 : 0);
    if (count > kMaxWritable)
        return 0;
    return writeRaw(text, static_cast<std::int32_t>(count));
}

std::int32_t FStreamer::readLine8(char* buffer, std::int32_t size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    // One byte stays free for the terminator, so no byte read is ever dropped.
    std::int32_t stored = 0;
    while (stored < size - 1) {
        char byte = 0;
        if (readRaw(&byte, 1) != 1)
            break;
        buffer[stored++] = byte;
        if (byte == 0 || byte == '\n')
            break;
    }
    // "abc" with CR LF gives length 3, with a lone LF length 4. The test for two bytes keeps the
    // index from going below zero.
    if (stored >= 2 && buffer[stored - 1] == '\n' && buffer[stored - 2] == '\r')
        buffer[stored - 2] = 0;
    buffer[stored] = 0;
    return static_cast<std::int32_t>(std::strlen(buffer));
}

bool FStreamer::writeStringUtf8(const char16_t* text)
{
    String bytes(text);
    const bool ascii = bytes.isAscii();
    // Converted before anything is written, so a text that cannot be converted leaves the stream
    // untouched. The ASCII test comes first because the conversion changes the text in place.
    if (!bytes.convertTo8Bit(ascii ? CodePage::System : CodePage::UTF8))
        return false;
    if (!ascii && writeRaw(kUtf8Mark, kUtf8MarkLength) != kUtf8MarkLength)
        return false;
    const std::int32_t count = bytes.length() + 1;
    return writeRaw(bytes.text8(), count) == count;
}

std::int32_t FStreamer::readStringUtf8(char16_t* buffer, std::int32_t capacity)
{
    if (buffer && capacity > 0)
        buffer[0] = 0;
    // The whole text is read, so the stream stays in step; only a bounded part of it is kept.
    Buffer bytes;
    bytes.setGrowthStep(kTextGrowthStep);
    std::int64_t total = 0;
    bool kept = true;
    bool terminated = false;
    char byte = 0;
    while (!terminated && readRaw(&byte, 1) == 1) {
        ++total;
        // The limit counts the zero byte: 49999 bytes and their zero fit, one more does not. Past
        // it the loop still runs to the zero byte but stores nothing.
        if (kept)
            kept = total <= kMaxStringBytes && bytes.put(static_cast<std::uint8_t>(byte));
        terminated = byte == 0;
    }
    if (!kept || buffer == nullptr || capacity <= 0 || total == 0)
        return 0;
    // The stream ended before a zero byte, so one is added for the conversion.
    if (!terminated && !bytes.put(std::uint8_t(0)))
        return 0;
    return storeStringUtf8(reinterpret_cast<const char*>(bytes.data()), bytes.fillSize(), buffer, capacity);
}

std::int32_t FStreamer::storeStringUtf8(const char* text, std::size_t size, char16_t* buffer, std::int32_t capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return 0;
    buffer[0] = 0;
    // A size above 2 keeps the comparison within the text. The mark is stepped over, not stored.
    if (size > 2 && std::memcmp(text, kUtf8Mark, kUtf8MarkLength) == 0)
        ConstString::convert8To16(buffer, text + kUtf8MarkLength, capacity, CodePage::UTF8);
    else if (size > 0 && text[0] != 0)
        ConstString::convert8To16(buffer, text, capacity, CodePage::System);
    // Bounds the length count below even when the text fills the buffer.
    buffer[capacity - 1] = 0;
    return static_cast<std::int32_t>(std::char_traits<char16_t>::length(buffer));
}

bool FStreamer::writeSizedString8(const char* text)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    if (length >= kMaxWritable)
        return false;
    // "ab" is stored as the count 3 and three bytes, an empty text as the count 1 and a zero byte.
    const std::int32_t count = text ? static_cast<std::int32_t>(length + 1) : 0;
    if (!writeInt32(count))
        return false;
    return count < 1 || writeRaw(text, count) == count;
}

std::unique_ptr<char[]> FStreamer::readSizedString8()
{
    std::int32_t count = 0;
    // Null stands for a stored null text as well as for a failure. A refused count has been
    // consumed, but the bytes after it have not.
    if (!readInt32(count) || count < 1 || count > kMaxStringBytes)
        return nullptr;
    auto text = std::make_unique_for_overwrite<char[]>(std::size_t(count));
    if (readRaw(text.get(), count) != count)
        return nullptr;
    text[std::size_t(count) - 1] = 0; // the stream's last byte may not be the zero it should be
    return text;
}

// "abc" takes 3 + 1 + 4 = 8 bytes, a null text just the 4 of the count.
std::int32_t FStreamer::sizedString8Size(const char* text)
{
    constexpr std::int32_t kCountBytes = 4;
    if (text == nullptr)
        return kCountBytes;
    const std::size_t length = std::strlen(text);
    return length >= kMaxWritable ? std::numeric_limits<std::int32_t>::max()
                                  : static_cast<std::int32_t>(length) + 1 + kCountBytes;
}
