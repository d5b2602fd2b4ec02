/*
 * Writes and reads length-prefixed text records. The writers narrow down to writeRecord, wide text
 * passing through UTF-8 first and getting a mark behind its zero. readString looks for that mark
 * to decide whether the bytes become 16-bit text again. The archive overloads only fetch the
 * stream.
 */
#include "objects/StringRecord.h"

#include "core/streaming/FStreamer.h"
#include "core/streaming/SeekMode.h"
#include "core/text/String.h"
#include "objects/IObjectArchive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr std::array<char, 3> kUtf8Mark { '\xEF', '\xBB', '\xBF' };
constexpr std::int32_t kMarkBytes = 3;

// The text's characters and a zero, after the length. The byte at text[count] is not read: the
// text need not be terminated there.
bool writeRecord(FStreamer& stream, const char* text, std::int32_t count, std::int32_t extraBytes)
{
    // The limit is lowered instead of adding to count, so the check itself cannot overflow. The
    // length field also covers bytes the caller writes afterwards.
    if (count > std::numeric_limits<std::int32_t>::max() - 1 - extraBytes || !stream.writeInt32(count + 1 + extraBytes))
        return false;
    const char zero = 0;
    return stream.writeRaw(text, count) == count && stream.writeRaw(&zero, 1) == 1;
}

std::int32_t lengthOf(const char16_t* text)
{
    return static_cast<std::int32_t>(std::char_traits<char16_t>::length(text));
}

bool hasMarkAt(const char* bytes)
{
    return std::equal(kUtf8Mark.begin(), kUtf8Mark.end(), bytes);
}

} // namespace

bool writeText(FStreamer& stream, const char* text, std::int32_t length)
{
    if (text == nullptr)
        length = 0;
    else if (length < 0)
        length = static_cast<std::int32_t>(std::strlen(text));
    if (length == 0)
        return stream.writeInt32(0);
    return writeRecord(stream, text, length, 0);
}

bool writeWideText(FStreamer& stream, const char16_t* text, std::int32_t length)
{
    if (text != nullptr && length < 0)
        length = lengthOf(text);
    // A negative length is resolved first, so an empty terminated text also ends here and is
    // stored as a bare 0, without zero byte or mark.
    if (text == nullptr || length == 0)
        return stream.writeInt32(0);
    // Converting before anything is written keeps the stream untouched on failure.
    String utf8(text, length, false);
    if (!utf8.convertTo8Bit(CodePage::UTF8))
        return false;
    // A text of two UTF-8 bytes gets the length 2 + 1 + 3 = 6; the mark must follow to make up the
    // announced count.
    return writeRecord(stream, static_cast<const char*>(utf8.rawBuffer()), utf8.length(), kMarkBytes)
        && stream.writeRaw(kUtf8Mark.data(), kMarkBytes) == kMarkBytes;
}

bool writeString(FStreamer& stream, const String& string)
{
    if (string.isWide())
        return writeWideText(stream, static_cast<const char16_t*>(string.rawBuffer()), string.length());
    return writeText(stream, static_cast<const char*>(string.rawBuffer()), string.length());
}

bool writeString(IObjectArchive& archive, const String& string)
{
    return writeString(archive.getStreamer(), string);
}

bool readString(String& string, FStreamer& stream)
{
    std::int32_t count = 0;
    // Checked before allocating, so a damaged length cannot ask for a huge buffer.
    if (!stream.readInt32(count) || count > kMaxRecordBytes) {
        stream.seek(count, kSeekFromCurrent);
        return false;
    }
    // Emptied before the bytes are read, so a failure from here on does not leave the old text
    // behind.
    string.assign(static_cast<const char*>(nullptr));
    if (count < 1)
        return true;
    const auto bytes = std::unique_ptr<char[]>(new (std::nothrow) char[std::size_t(count)]);
    if (!bytes || stream.readRaw(bytes.get(), count) != count)
        return false;

    const char* text = bytes.get();
    // Index of the last byte that may belong to the text, counted from where text points.
    std::int32_t end = count - 1;
    bool utf8 = false;
    // Four bytes are the mark and at least one more. For a record of 6 with the mark at the end,
    // end is 2, the place of the zero.
    if (count >= 4 && hasMarkAt(text + count - kMarkBytes)) {
        utf8 = true;
        end = count - 4;
    } else if (count >= 4 && hasMarkAt(text)) {
        utf8 = true;
        text += kMarkBytes;
        // text has moved past the mark, so the last index shrinks by the same three: a record of 5
        // leaves indexes 0 and 1.
        end = count - 4;
    }
    // Texts end at their first zero, as everywhere else in the system; bytes behind it are padding.
    const auto length = std::int32_t(::strnlen(text, std::size_t(end) + 1));
    string.assign(text, length, false);
    // A length that differs means the string did not take all the bytes.
    if (string.length() != length)
        return false;
    return !utf8 || string.convertTo16Bit(CodePage::UTF8);
}

bool readString(String& string, IObjectArchive& archive)
{
    return readString(string, archive.getStreamer());
}
