// Drives the compression stream over the zlib engine, where compressed archive members pass. The
// zlib library itself is the system's and carries no coverage, so the input steers our own stream
// code: the first byte chooses the mode and the piece sizes.
// - Even first byte: the rest is compressed data from a file. Reading must end (end of data or a
//   failure), never produce more than the reads asked for, and a failure must stay a failure.
// - Odd first byte: the rest is a payload, written in pieces with sync points, then read back in
//   pieces with seeks forward and back. What comes back must be the payload, byte for byte.

#include "core/streaming/SeekMode.h"
#include "files/compression/FCompressionStream.h"
#include "files/compression/ZLibEngine.h"
#include "files/streams/FMemoryStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Deflate expands at most about 1032 times; a bound keeps a bomb from running long.
constexpr std::int64_t kMostBytesRead = std::int64_t(64) << 20;

void inflateFromFile(const std::uint8_t* data, std::size_t size, std::int32_t readBytes)
{
    FMemoryStream input(const_cast<std::uint8_t*>(data), static_cast<std::int32_t>(size));
    auto engine = makeObject<ZLib::ZLibEngine>();
    auto stream = makeObject<FCompressionStream>(&input, engine);
    if (!stream->openForReading(-1))
        return;
    std::vector<std::uint8_t> piece(std::size_t(readBytes), 0);
    std::int64_t total = 0;
    while (total < kMostBytesRead) {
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
}

void roundTrip(const std::uint8_t* payload, std::size_t size, std::uint8_t shape)
{
    const auto writeBytes = std::size_t(1 + (shape >> 1) * 37);
    const auto readBytes = std::int32_t(1 + (shape >> 3) * 113);
    auto engine = makeObject<ZLib::ZLibEngine>();
    FMemoryStream compressed;
    {
        auto writer = makeObject<FCompressionStream>(&compressed, engine);
        if (!writer->openForWriting(float(shape & 6) / 6.0f))
            __builtin_trap();
        for (std::size_t done = 0, round = 0; done < size; ++round) {
            const std::size_t piece = std::min(writeBytes, size - done);
            if (writer->writeRaw(payload + done, std::int32_t(piece)) != std::int64_t(piece))
                __builtin_trap();
            done += piece;
            if (round % 5 == 4)
                writer->flush();
        }
        if (!writer->finish())
            __builtin_trap();
    }
    compressed.rewind();
    auto reader = makeObject<FCompressionStream>(&compressed, engine);
    if (!reader->openForReading(std::int64_t(size)))
        __builtin_trap();
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(readBytes));
    std::size_t position = 0;
    for (std::size_t round = 0; position < size; ++round) {
        // Twice back to a payload-chosen earlier position (a seek back decompresses from the start).
        if (round == 6 || round == 13) {
            const std::size_t target = payload[round % size] * position / 255;
            if (reader->seek(std::int64_t(target), kSeekFromStart) != std::int64_t(target))
                __builtin_trap();
            position = target;
        }
        const std::int64_t read = reader->readRaw(piece.data(), readBytes);
        if (read <= 0 || read > readBytes || std::size_t(read) > size - position
            || std::memcmp(piece.data(), payload + position, std::size_t(read)) != 0)
            __builtin_trap();
        position += std::size_t(read);
    }
    if (reader->readRaw(piece.data(), readBytes) != 0 || !reader->isOk())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > std::size_t(INT32_MAX))
        return 0;
    if (data[0] & 1)
        roundTrip(data + 1, size - 1, data[0]);
    else
        inflateFromFile(data + 1, size - 1, 1 + data[0] * 97);
    return 0;
}
