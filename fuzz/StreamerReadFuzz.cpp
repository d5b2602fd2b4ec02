// Reads arbitrary bytes with every reading form of the binary streamer, in an order the input
// chooses. Whatever the bytes say, reads must fail cleanly and allocate only what is bounded.

#include "core/streaming/IBStreamer.h"
#include "core/streaming/StreamChunkSize.h"

#include "tests/core/MemoryByteStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The bytes after the first serve as both opcodes and operands: the loop takes one byte, readOne
// turns it into a read, and that read consumes what follows on the same stream. Results are
// dropped, so after a failed read the next opcode comes from wherever the stream then stands.
constexpr int kMaxOperations = 256;

void readOne(IBStreamer& streamer, std::uint8_t operation)
{
    // The remainder maps every byte to a case, so 13 selects case 5 and 15 the default.
    switch (operation % 8) {
    case 0:
        static_cast<void>(streamer.readSizedString8());
        break;
    case 1: {
        char16_t text[256];
        // The limit counts char16_t units, not bytes; sizeof would give 512 and allow an overrun.
        streamer.readStringUtf8(text, 256);
        break;
    }
    case 2: {
        char line[64];
        streamer.readLine8(line, sizeof line);
        break;
    }
    case 3: {
        StreamChunkSize chunk(streamer);
        // endRead pairs only with a beginRead that returned no negative value.
        if (chunk.beginRead() >= 0) {
            std::int32_t value = 0;
            static_cast<void>(streamer.readInt32(value));
            chunk.endRead();
        }
        break;
    }
    case 4: {
        double values[4];
        static_cast<void>(streamer.readDoubleArray(values, 4));
        break;
    }
    case 5: {
        std::uint8_t count = 0;
        // A one-byte count keeps the skip at 255 or less.
        if (streamer.readUChar8(count))
            static_cast<void>(streamer.discard(count));
        break;
    }
    case 6: {
        bool flag = false;
        static_cast<void>(streamer.readBool(flag));
        break;
    }
    default: {
        std::int64_t value = 0;
        static_cast<void>(streamer.readInt64(value));
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // A one-byte input leaves this stream empty, so the loop never runs.
    TestSupport::MemoryByteStream stream(std::vector<std::uint8_t>(data + 1, data + size));
    IBStreamer streamer(&stream, std::int16_t(data[0] & 1));
    for (int i = 0; i < kMaxOperations && stream.position() < std::int64_t(stream.bytes().size()); ++i) {
        std::uint8_t operation = 0;
        if (!streamer.readUChar8(operation))
            break;
        readOne(streamer, operation);
    }
    return 0;
}
