/*
 * Moves and compares stream content through fixed chunks on the stack, so memory use does not grow
 * with the stream. The three operations rest on readChunk, which returns fewer bytes than asked
 * only when the source gives no more, so a short chunk can be taken as the end. copyStream starts
 * at the source's current position, while copyWhole and compareContent go back to 0 first.
 */
#include "files/streams/FStream.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using Chunk = std::array<std::uint8_t, FStream::kChunkBytes>;

// Fills up to count bytes of the chunk, reading again after a short read: a stream may answer in
// pieces (network, buffered streams), and a short piece is not yet the end.
std::int32_t readChunk(FStreamer& stream, Chunk& chunk, std::int32_t count)
{
    std::int32_t filled = 0;
    while (filled < count) {
        const std::int64_t read = stream.readRaw(chunk.data() + filled, count - filled);
        if (read <= 0)
            break;
        filled += static_cast<std::int32_t>(read);
    }
    return filled;
}

void rewindWhenMoved(FStream& stream)
{
    if (stream.tell() != 0)
        stream.rewind();
}

} // namespace

bool FStream::copyStream(FStreamer& source, FStreamer& destination, std::uint32_t count)
{
    Chunk chunk;
    for (std::uint32_t left = count; left > 0;) {
        const auto wanted = static_cast<std::int32_t>(std::min<std::uint32_t>(left, kChunkBytes));
        const std::int32_t read = readChunk(source, chunk, wanted);
        // A short last chunk is still written before the false below: with count 2500 and a source
        // of 1500 bytes, 1024 and then 476 bytes are handed on.
        if (read > 0 && destination.writeRaw(chunk.data(), read) != read)
            return false;
        if (read < wanted)
            return false;
        left -= static_cast<std::uint32_t>(read);
    }
    return true;
}

bool FStream::copyWhole(FStream& destination, FStream& source)
{
    rewindWhenMoved(source);
    Chunk chunk;
    for (;;) {
        const std::int32_t read = readChunk(source, chunk, kChunkBytes);
        if (read <= 0)
            return true;
        if (destination.writeRaw(chunk.data(), read) != read)
            return false;
        // Saves another read after a partial chunk; a source of exactly 2048 bytes needs a third
        // round, which reads 0.
        if (read < kChunkBytes)
            return true;
    }
}

bool FStream::compareContent(FStream& first, FStream& second)
{
    rewindWhenMoved(second);
    rewindWhenMoved(first);
    Chunk firstChunk;
    Chunk secondChunk;
    for (;;) {
        const std::int32_t firstRead = readChunk(first, firstChunk, kChunkBytes);
        const std::int32_t secondRead = readChunk(second, secondChunk, kChunkBytes);
        // Lengths are compared first, so memcmp looks only at bytes both chunks hold; the rest of
        // each array may be uninitialised.
        if (firstRead != secondRead || std::memcmp(firstChunk.data(), secondChunk.data(), std::size_t(firstRead)) != 0)
            return false;
        if (firstRead < kChunkBytes)
            return true;
    }
}
