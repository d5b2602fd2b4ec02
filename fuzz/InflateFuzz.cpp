// Feeds arbitrary bytes to the zlib engine's decompression, as a compressed archive member
// arrives from a file: the first byte chooses the read size. Whatever the bytes say, reading must
// end (end of data or a failure), never produce more than the reads asked for, and a failure
// must stay a failure.

#include "files/compression/FCompressionStream.h"
#include "files/compression/ZLibEngine.h"
#include "files/streams/FMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::int32_t readBytes = 1 + data[0] * 97;
    FMemoryStream input(const_cast<std::uint8_t*>(data + 1), static_cast<std::int32_t>(size - 1));
    auto engine = makeObject<ZLib::ZLibEngine>();
    auto stream = makeObject<FCompressionStream>(&input, engine);
    if (!stream->openForReading(-1))
        return 0;
    std::vector<std::uint8_t> piece(std::size_t(readBytes), 0);
    // Deflate expands at most about 1032 times; a bound keeps a bomb from running long.
    std::int64_t total = 0;
    while (total < std::int64_t(64) << 20) {
        const std::int64_t read = stream->readRaw(piece.data(), readBytes);
        if (read > readBytes)
            __builtin_trap();
        if (read < 0) {
            if (stream->isOk() || stream->readRaw(piece.data(), readBytes) != -1)
                __builtin_trap();
            break;
        }
        if (read == 0)
            break;
        total += read;
    }
    return 0;
}
