#pragma once

#include "files/compression/FCompressionStream.h"
#include "files/compression/ZLibEngine.h"

#include "tests/files/StreamTestSupport.h"

#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace TestSupport {

inline std::string randomBytes(std::size_t count, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// Text-like bytes that compress well.
inline std::string compressibleBytes(std::size_t count)
{
    std::string text;
    for (std::size_t line = 0; text.size() < count; ++line)
        text += "line " + std::to_string(line * 7919 % 1000) + " of a compressible text\n";
    text.resize(count);
    return text;
}

inline IPtr<FCompressionEngine> zlibEngine()
{
    return makeObject<ZLib::ZLibEngine>();
}

// The data compressed with our zlib engine at the level, written in one piece.
inline std::string compressHere(const std::string& data, float level)
{
    FMemoryStream output;
    {
        auto compressed = makeObject<FCompressionStream>(&output, zlibEngine());
        if (!compressed->openForWriting(level))
            return {};
        compressed->writeRaw(data.data(), static_cast<std::int32_t>(data.size()));
    }
    return contentOf(output);
}

struct Decoded {
    std::string bytes;
    bool complete = false; // every read answered, ending with 0 and the stream still ok
};

// Decompresses with our engine, reading pieces of readBytes from a compression stream whose
// inner stream answers reads of at most innerReadLimit bytes.
inline Decoded decodeHere(const std::string& compressed, std::int32_t readBytes = 4096,
    std::int32_t innerReadLimit = std::numeric_limits<std::int32_t>::max())
{
    LimitedStream input;
    fillStream(input, compressed);
    input.limitReadsTo(innerReadLimit);
    Decoded decoded;
    auto stream = makeObject<FCompressionStream>(&input, zlibEngine());
    if (!stream->openForReading(-1))
        return decoded;
    std::string piece(std::size_t(readBytes), '\0');
    for (;;) {
        const std::int64_t read = stream->readRaw(piece.data(), readBytes);
        if (read <= 0) {
            decoded.complete = read == 0 && stream->isOk();
            return decoded;
        }
        decoded.bytes.append(piece.data(), std::size_t(read));
    }
}

} // namespace TestSupport
