/*
 * Exercises the operations that work on whole streams: estimating a ratio, copying with
 * compression or decompression, and turning a compressed stream into memory. Test data is
 * compressed by a helper, run through the operation and compared byte for byte. Streams with short
 * reads, a size limit or damaged content drive the failure paths, and a recording hook shows how
 * far a copy got or cancels it. The last tests settle which streams are replaced by a copy in
 * memory and which are handed back unchanged.
 */
#include "files/compression/FCompressionStream.h"

#include "files/compression/UncompressedCopy.h"

#include "tests/files/CompressionTestSupport.h"
#include "tests/files/RecordingProgressHook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using TestSupport::compressHere;
using TestSupport::contentOf;
using TestSupport::fillStream;
using TestSupport::LimitedStream;
using TestSupport::randomBytes;
using TestSupport::RecordingProgressHook;
using TestSupport::zlibEngine;

namespace {

// Stops at the first answer other than kResultOk, so the end and an error look alike here; the
// caller's comparison of the bytes tells them apart.
std::string readAll(IBStream* stream)
{
    std::string bytes;
    char piece[1000];
    std::int32_t count = 0;
    while (stream->read(piece, sizeof piece, &count) == kResultOk)
        bytes.append(piece, std::size_t(count));
    return bytes;
}

// A reading compression stream over its own copy of the compressed data.
IPtr<FCompressionStream> openReading(FMemoryStream& input, const std::string& data, std::int64_t announced)
{
    // The stream draws on input while it is being read, so callers declare input first and let it
    // outlive the stream.
    fillStream(input, compressHere(data, 0.5f));
    auto stream = makeObject<FCompressionStream>(&input, zlibEngine());
    // EXPECT, since the ASSERT macros return without a value and do not compile in a function that
    // returns one.
    EXPECT_TRUE(stream->openForReading(announced));
    return stream;
}

TEST(FCompressionCopy, EstimatesFromTheFirst8KiB)
{
    FMemoryStream zeros;
    fillStream(zeros, std::string(100000, '\0'));
    const float zeroRatio = FCompressionStream::estimateRatio(&zeros, zlibEngine(), 0.5f);
    EXPECT_GT(zeroRatio, 0.0f);
    EXPECT_LT(zeroRatio, 0.01f);
    // The sample is consumed: the source is left at 8192, and a copy of the same source would
    // start there unless it is moved back.
    EXPECT_EQ(zeros.tell(), 8192);

    FMemoryStream noise;
    fillStream(noise, randomBytes(20000, 6));
    // Random bytes do not shrink, and the header and check value come on top, so the ratio reaches
    // 1 or more.
    EXPECT_GE(FCompressionStream::estimateRatio(&noise, zlibEngine(), 0.5f), 1.0f);

    // Small reads still stop at 8 KiB.
    LimitedStream trickle;
    fillStream(trickle, std::string(20000, 'a'));
    // The sample now takes three reads: 3000 + 3000 + 2192 = 8192. The last one must ask for less
    // than the limit, or the position would end at 9000.
    trickle.limitReadsTo(3000);
    EXPECT_LT(FCompressionStream::estimateRatio(&trickle, zlibEngine(), 0.5f), 0.1f);
    EXPECT_EQ(trickle.tell(), 8192);
}

TEST(FCompressionCopy, EstimateOfNothingOrWithoutCompressor)
{
    FMemoryStream empty;
    EXPECT_EQ(FCompressionStream::estimateRatio(&empty, zlibEngine(), 0.5f), 0.5f);
    FMemoryStream some;
    fillStream(some, std::string(1000, 'x'));
    auto plain = makeObject<FCompressionEngine>();
    // Without a compressor or a stream the answer is 1.0, no gain, unlike the 0.5 for a source
    // that is merely empty.
    EXPECT_EQ(FCompressionStream::estimateRatio(&some, plain, 0.5f), 1.0f);
    EXPECT_EQ(FCompressionStream::estimateRatio(nullptr, zlibEngine(), 0.5f), 1.0f);
}

TEST(FCompressionCopy, CopiesRoundTrip)
{
    // The random part stays at about its size and the run of equal bytes nearly vanishes, so the
    // result is smaller than the 250000 bytes but still spans several pieces.
    const std::string data = randomBytes(150000, 7) + std::string(100000, 'z');
    LimitedStream source;
    fillStream(source, data);
    source.limitReadsTo(10000);
    FMemoryStream compressed;
    ASSERT_TRUE(FCompressionStream::compressCopy(&source, &compressed, zlibEngine(), nullptr, 1.0f));
    EXPECT_LT(compressed.getSize(), std::int64_t(data.size()));

    // The copy leaves the stream at its end; without this the decompression would find no data.
    compressed.rewind();
    FMemoryStream restored;
    // The last argument is the piece size. 250000 bytes make 321 pieces of 777 and a short one of
    // 583, which must not be lost.
    ASSERT_TRUE(FCompressionStream::decompressCopy(&compressed, &restored, zlibEngine(), nullptr, 777));
    EXPECT_EQ(contentOf(restored), data);
}

TEST(FCompressionCopy, CopiesReportFailures)
{
    const std::string data = randomBytes(100000, 8);
    FMemoryStream source;
    fillStream(source, data);
    LimitedStream small;
    // 100000 random bytes need far more than 500 bytes even when compressed, so the destination
    // refuses a write and the copy has to report it.
    small.limitSizeTo(500);
    EXPECT_FALSE(FCompressionStream::compressCopy(&source, &small, zlibEngine(), nullptr, 0.5f));

    FMemoryStream compressed;
    fillStream(compressed, compressHere(data, 0.5f));
    LimitedStream full;
    full.limitSizeTo(50000);
    EXPECT_FALSE(FCompressionStream::decompressCopy(&compressed, &full, zlibEngine(), nullptr, 0));

    FMemoryStream empty;
    FMemoryStream destination;
    // Empty input lacks even a zlib header, so it counts as broken data and not as an empty
    // result.
    EXPECT_FALSE(FCompressionStream::decompressCopy(&empty, &destination, zlibEngine(), nullptr, 0));

    // A source whose read fails part way did not end there: the copy fails.
    std::string damaged = compressHere(data, 0.5f);
    // Flips bits in 64 bytes from the middle on, which leaves the header intact: opening succeeds
    // and the error appears only while reading.
    for (std::size_t at = damaged.size() / 2; at < damaged.size() / 2 + 64; ++at)
        damaged[at] = char(damaged[at] ^ 0x5A);
    FMemoryStream damagedInput;
    fillStream(damagedInput, damaged);
    auto failing = makeObject<FCompressionStream>(&damagedInput, zlibEngine());
    ASSERT_TRUE(failing->openForReading(-1));
    FMemoryStream copy;
    EXPECT_FALSE(FCompressionStream::compressCopy(failing.get(), &copy, zlibEngine(), nullptr, 0.5f));
}

TEST(FCompressionCopy, CopiesReportProgressUpToTheTotal)
{
    const std::string data = randomBytes(100000, 10) + std::string(100000, 'p');
    FMemoryStream source;
    fillStream(source, data);
    FMemoryStream compressed;
    auto hook = makeObject<RecordingProgressHook>();
    // The running totals are 65536, 131072, 196608 and 200000 bytes. Divided by 1000 and cut, not
    // rounded, to whole numbers they give the positions expected below.
    hook->setScale(1000);
    ASSERT_TRUE(FCompressionStream::compressCopy(&source, &compressed, zlibEngine(), hook, 0.5f));
    // 64 KiB pieces read, counted in thousands of bytes.
    EXPECT_EQ(hook->positions, (std::vector<double> { 65.0, 131.0, 196.0, 200.0 }));

    compressed.rewind();
    FMemoryStream restored;
    auto restoring = makeObject<RecordingProgressHook>();
    ASSERT_TRUE(FCompressionStream::decompressCopy(&compressed, &restored, zlibEngine(), restoring, 50000));
    EXPECT_EQ(contentOf(restored), data);
    ASSERT_FALSE(restoring->positions.empty());
    // This hook has no scale set, so its positions count single bytes and the last one is the full
    // restored size.
    EXPECT_EQ(restoring->positions.back(), 200000.0);
    EXPECT_TRUE(std::is_sorted(restoring->positions.begin(), restoring->positions.end()));
}

TEST(FCompressionCopy, ACancelStopsTheCopyAsAFailure)
{
    const std::string data = randomBytes(300000, 11);
    FMemoryStream source;
    fillStream(source, data);
    FMemoryStream compressed;
    // The argument is the number of positions after which the hook cancels. With 2, two pieces of
    // 65536 bytes are read and the third is not.
    auto hook = makeObject<RecordingProgressHook>(2);
    EXPECT_FALSE(FCompressionStream::compressCopy(&source, &compressed, zlibEngine(), hook, 0.5f));
    EXPECT_EQ(hook->positions.size(), 2u);
    EXPECT_EQ(source.tell(), 2 * 65536);

    FMemoryStream whole;
    fillStream(whole, compressHere(data, 0.5f));
    FMemoryStream restored;
    auto restoring = makeObject<RecordingProgressHook>(1);
    EXPECT_FALSE(FCompressionStream::decompressCopy(&whole, &restored, zlibEngine(), restoring, 1000));
    // The piece that brought the cancel was already written, so its 1000 bytes stay in the
    // destination although the copy reports failure.
    EXPECT_EQ(restored.getSize(), 1000);
}

TEST(FCompressionCopy, MemoryStreamHoldsTheWholeContent)
{
    const std::string data = randomBytes(100000, 9);
    // An announced 0 is treated like the unknown size -1: the data is read to its real end, not
    // taken as empty.
    for (std::int64_t announced : { std::int64_t(100000), std::int64_t(-1), std::int64_t(0) }) {
        FMemoryStream input;
        auto stream = openReading(input, data, announced);
        IPtr<IBStream> memory = FCompressionStream::toMemoryStream(static_cast<FObject*>(stream.get()));
        ASSERT_TRUE(memory) << announced;
        auto* held = castObject<FMemoryStream>(memory);
        ASSERT_NE(held, nullptr);
        // The memory stream is handed over at its start, ready to be read.
        EXPECT_EQ(held->tell(), 0);
        EXPECT_EQ(contentOf(*held), data) << announced;
    }
    // An announced size is all that is read.
    FMemoryStream input;
    auto stream = openReading(input, data, 10);
    IPtr<IBStream> first = FCompressionStream::toMemoryStream(static_cast<FObject*>(stream.get()));
    EXPECT_EQ(readAll(first), data.substr(0, 10));
}

TEST(FCompressionCopy, MemoryStreamRefusesOversizeAndDamage)
{
    FMemoryStream input;
    // Just the announced size is over the limit, the content has four bytes. The refusal therefore
    // rests on the announcement.
    auto huge = openReading(input, "tiny", FCompressionStream::kMaxMemoryCopyBytes + 1);
    EXPECT_FALSE(FCompressionStream::toMemoryStream(static_cast<FObject*>(huge.get())));

    std::string compressed = compressHere(randomBytes(5000, 10), 0.5f);
    // Half of the data has no proper end. With the size unknown the stream is read until the
    // error, and the part read so far must not be passed off as the content.
    compressed.resize(compressed.size() / 2);
    FMemoryStream damagedInput;
    fillStream(damagedInput, compressed);
    auto damaged = makeObject<FCompressionStream>(&damagedInput, zlibEngine());
    ASSERT_TRUE(damaged->openForReading(-1));
    EXPECT_FALSE(FCompressionStream::toMemoryStream(static_cast<FObject*>(damaged.get())));
}

TEST(FCompressionCopy, OtherStreamsAreUsedAsTheyAre)
{
    FMemoryStream plain;
    IPtr<IBStream> same = FCompressionStream::toMemoryStream(static_cast<FObject*>(&plain));
    // A stream that is not compressed comes back as the same object, with no copy made.
    EXPECT_EQ(same.get(), static_cast<IBStream*>(&plain));
    EXPECT_FALSE(FCompressionStream::toMemoryStream(nullptr));

    UncompressedCopy copyOfPlain(&plain);
    EXPECT_EQ(copyOfPlain.getStream(), static_cast<IBStream*>(&plain));
}

TEST(FCompressionCopy, UncompressedCopyNeedsAKnownSize)
{
    const std::string data = "the member's bytes";
    FMemoryStream input;
    auto sized = openReading(input, data, std::int64_t(data.size()));
    {
        UncompressedCopy copy(sized);
        ASSERT_NE(copy.getStream(), static_cast<IBStream*>(sized.get()));
        EXPECT_EQ(readAll(copy.getStream()), data);
    }
    FMemoryStream otherInput;
    auto unsized = openReading(otherInput, data, -1);
    // Unlike toMemoryStream, which reads to the end when the size is -1, this class then keeps the
    // original stream.
    UncompressedCopy copy(unsized);
    EXPECT_EQ(copy.getStream(), static_cast<IBStream*>(unsized.get()));
}

} // namespace
