// Reads arbitrary bytes as a run of string records. Whatever the bytes say, a read must fail
// cleanly or give a text that writes and reads back to the same text and width.

#include "core/streaming/IBStreamer.h"
#include "core/text/String.h"
#include "objects/StringRecord.h"

#include "tests/core/MemoryByteStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxRecords = 64;

// An 8-bit text that itself begins with the UTF-8 mark reads back as UTF-8: the record format
// cannot tell the two apart, so such texts are not expected to keep their width.
bool beginsWithMark(const String& text)
{
    return !text.isWide() && text.length() >= 3 && std::memcmp(text.rawBuffer(), "\xEF\xBB\xBF", 3) == 0;
}

void checkRoundTrip(const String& text)
{
    if (beginsWithMark(text))
        return;
    TestSupport::MemoryByteStream stream;
    IBStreamer streamer(&stream);
    if (!writeString(streamer, text))
        return; // 16-bit text with a zero unit first has no UTF-8 form to write
    static_cast<void>(streamer.seek(0, kSeekFromStart));
    String again;
    if (!readString(again, streamer) || again.compare(text) != 0
        || again.isWide() != (text.isWide() && !text.isEmpty()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    TestSupport::MemoryByteStream stream(std::vector<std::uint8_t>(data + 1, data + size));
    IBStreamer streamer(&stream, std::int16_t(data[0] & 1));
    for (int i = 0; i < kMaxRecords && stream.position() < std::int64_t(stream.bytes().size()); ++i) {
        String text;
        if (readString(text, streamer))
            checkRoundTrip(text);
    }
    return 0;
}
