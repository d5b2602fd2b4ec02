/*
 * Checks how FStream moves and compares content between two streams. copyStream and copyFrom take
 * a count from the source's current position, while copyTo, copyWhole and compareContent go back
 * to the start by themselves. The sources hold a computed pattern, and LimitedStream makes reads
 * come in pieces or makes the destination run full. A copy answers true only when the whole amount
 * arrived.
 */
#include "files/streams/FStream.h"

#include "files/streams/FBufferStream.h"
#include "files/streams/FMemoryStream.h"

#include "core/memory/Buffer.h"
#include "core/streaming/SeekMode.h"

#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::contentOf;
using TestSupport::fillStream;
using TestSupport::LimitedStream;

namespace {

// The bytes depend only on index and seed, so a shorter pattern is a prefix of a longer one:
// patternOf(1100) equals the first 1100 bytes of patternOf(1200). Seed 1 raises each byte by one
// modulo 256, so no position matches seed 0.
std::string patternOf(std::size_t length, int seed = 0)
{
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i)
        bytes.push_back(static_cast<char>((i * 31 + std::size_t(seed)) % 256));
    return bytes;
}

TEST(FStreamCopy, CopiesTheCountFromTheSourcePositionAcrossChunkSizes)
{
    const std::string bytes = patternOf(3000);
    // The counts lie on both sides of 1024, and 2990 is all that remains of the 3000 bytes after
    // position 10.
    for (const std::uint32_t count : { 0u, 1u, 1023u, 1024u, 1025u, 2048u, 2990u }) {
        LimitedStream source;
        fillStream(source, bytes);
        source.limitReadsTo(100); // the source answers in pieces
        source.seek(10, kSeekFromStart);
        FMemoryStream destination;
        EXPECT_TRUE(FStream::copyStream(source, destination, count)) << count;
        EXPECT_EQ(contentOf(destination), bytes.substr(10, count)) << count;
        // The source must stop right behind the copied bytes; a copy that read ahead would take
        // bytes from the next reader.
        EXPECT_EQ(source.tell(), 10 + std::int64_t(count));
    }
}

TEST(FStreamCopy, ReportsACopyThatFallsShort)
{
    FMemoryStream shortSource;
    fillStream(shortSource, patternOf(1500));
    FMemoryStream destination;
    EXPECT_FALSE(FStream::copyStream(shortSource, destination, 2000));
    EXPECT_EQ(contentOf(destination), patternOf(1500)); // what there was is copied

    FMemoryStream source;
    fillStream(source, patternOf(1500));
    LimitedStream fullDestination;
    // The source holds enough this time; the copy fails because the destination is full 400 bytes
    // early.
    fullDestination.limitSizeTo(1100);
    EXPECT_FALSE(FStream::copyStream(source, fullDestination, 1500));
}

TEST(FStreamCopy, CopyWholeStartsFromTheBeginning)
{
    const std::string bytes = patternOf(2500);
    Buffer buffer(bytes.data(), std::uint32_t(bytes.size()));
    FBufferStream source(buffer); // a stream that is not a memory stream: the shared copy
    source.seek(1700, kSeekFromStart);
    FMemoryStream destination;
    EXPECT_TRUE(source.copyTo(destination));
    EXPECT_EQ(contentOf(destination), bytes);

    LimitedStream pieces;
    fillStream(pieces, bytes);
    pieces.limitReadsTo(300);
    pieces.seek(5, kSeekFromStart);
    FMemoryStream second;
    // copyWhole takes the destination first, the other way round from copyStream.
    EXPECT_TRUE(FStream::copyWhole(second, pieces));
    EXPECT_EQ(contentOf(second), bytes);
}

TEST(FStreamCopy, CopyWholeReportsADestinationThatTakesLess)
{
    Buffer buffer(patternOf(2500).data(), 2500);
    FBufferStream source(buffer);
    // The source is not rewound between rounds, since copyTo does that. With room for 2499, only
    // the last byte is missing.
    for (const std::int64_t room : { 0, 1000, 1024, 2499 }) {
        LimitedStream destination;
        destination.limitSizeTo(room);
        EXPECT_FALSE(source.copyTo(destination)) << room;
    }
}

TEST(FStreamCopy, CopyFromOfTheSharedBaseCopiesThroughChunks)
{
    FMemoryStream source;
    fillStream(source, patternOf(1200));
    Buffer buffer;
    FBufferStream destination(buffer);
    EXPECT_TRUE(destination.copyFrom(source, 1100));
    EXPECT_EQ(destination.tell(), 1100);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 1100), patternOf(1100));
    // The first copy left 100 of the 1200 bytes, so 101 is one too many.
    EXPECT_FALSE(destination.copyFrom(source, 101));
}

TEST(FStreamCopy, ComparesContentFromTheStart)
{
    struct Case {
        std::string first;
        std::string second;
        bool equal;
    };
    std::string differentAtTheEnd = patternOf(3000);
    // Flipping one bit of the last byte keeps the sizes equal, so only a comparison that reads to
    // the end finds the difference.
    differentAtTheEnd.back() ^= 1;
    const std::vector<Case> cases = {
        { "", "", true },
        { "", "a", false },
        { patternOf(1024), patternOf(1025), false },
        { patternOf(1025), patternOf(1024), false },
        { patternOf(1024), patternOf(1024), true },
        { patternOf(3000), patternOf(3000), true },
        { patternOf(3000), differentAtTheEnd, false },
        { patternOf(10), patternOf(10, 1), false },
    };
    for (const Case& c : cases) {
        LimitedStream first;
        fillStream(first, c.first);
        first.seek(3, kSeekFromStart);
        first.limitReadsTo(333); // pieces of different sizes on the two sides
        LimitedStream second;
        fillStream(second, c.second);
        second.seek(7, kSeekFromStart);
        second.limitReadsTo(500);
        EXPECT_EQ(FStream::compareContent(first, second), c.equal) << c.first.size() << " " << c.second.size();
    }
}

} // namespace
