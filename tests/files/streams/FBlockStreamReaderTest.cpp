/*
 * Checks a read-only stream that serves small reads from one held block and takes whole blocks
 * directly from an inner stream. The fixture's inner stream counts the reads that reach it, so the
 * tests can tell bytes served from the block from bytes fetched anew. Positions seen through the
 * reader differ from the inner stream's, which stands at the end of the last fetched block.
 */
#include "files/streams/FBlockStreamReader.h"

#include "core/streaming/SeekMode.h"

#include "tests/files/CompressionTestSupport.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using TestSupport::fillStream;
using TestSupport::randomBytes;
using TestSupport::readBytes;

namespace {

// Counts the reads that reach it.
class CountingStream : public FMemoryStream {
    DECLARE_FOBJECT_CLASS(CountingStream, FMemoryStream, "CountingStream")

    std::int64_t readRaw(void* buffer, std::int32_t count) override
    {
        // Counted before the call is passed on, so reads that return nothing count as well.
        ++m_reads;
        return FMemoryStream::readRaw(buffer, count);
    }
    int m_reads = 0;
};

class FBlockStreamReaderTest : public ::testing::Test {
protected:
    void SetUp() override { fillStream(m_inner, m_bytes); }

    // 20000 bytes make four blocks of 4096 and a partial one of 3616.
    std::string m_bytes = randomBytes(20000, 30);
    CountingStream m_inner;
};

TEST_F(FBlockStreamReaderTest, ACloneReadsOnFromTheSameBlockAndPosition)
{
    auto reader = makeObject<FBlockStreamReader>(&m_inner, 4096);
    EXPECT_EQ(readBytes(*reader, 10), m_bytes.substr(0, 10));
    // Taken after the first block is loaded; the clone's read must not raise it.
    const int reads = m_inner.m_reads;
    IPtr<CmObject> made = reader->clone();
    ASSERT_TRUE(made && made->isA(FBlockStreamReader::kClassName));
    auto& clone = static_cast<FBlockStreamReader&>(*made);
    reader = nullptr; // the clone holds the inner stream on its own
    EXPECT_EQ(clone.tell(), 10);
    EXPECT_EQ(readBytes(clone, 100), m_bytes.substr(10, 100));
    EXPECT_EQ(m_inner.m_reads, reads); // served from the copied block
    // 5000 lies outside the copied block (0 to 4095), so this read needs the inner stream and
    // proves the clone still has it.
    EXPECT_EQ(clone.seek(5000, kSeekFromStart), 5000);
    EXPECT_EQ(readBytes(clone, 10), m_bytes.substr(5000, 10));
}

TEST_F(FBlockStreamReaderTest, StepsBackWithinTheBlockWithoutTheInnerStream)
{
    auto reader = makeObject<FBlockStreamReader>(&m_inner, 4096);
    EXPECT_EQ(readBytes(*reader, 10), m_bytes.substr(0, 10));
    const int reads = m_inner.m_reads;
    const std::int64_t innerPosition = m_inner.tell();
    EXPECT_EQ(reader->seek(-3, kSeekFromCurrent), 7);
    EXPECT_EQ(readBytes(*reader, 3), m_bytes.substr(7, 3));
    EXPECT_EQ(reader->seek(4000, kSeekFromStart), 4000);
    // 4000 + 96 ends exactly at 4096, the last byte of the block, so nothing further is fetched.
    EXPECT_EQ(readBytes(*reader, 96), m_bytes.substr(4000, 96));
    EXPECT_EQ(m_inner.m_reads, reads);
    EXPECT_EQ(m_inner.tell(), innerPosition);
}

TEST_F(FBlockStreamReaderTest, LargeReadsPassStraightThrough)
{
    auto reader = makeObject<FBlockStreamReader>(&m_inner, 4096);
    // 2 * 4096 = 8192 bytes go straight through, and the remaining 1808 come from the block
    // starting there.
    EXPECT_EQ(readBytes(*reader, 10000), m_bytes.substr(0, 10000));
    // Two whole blocks straight into the destination, one block for the rest.
    EXPECT_EQ(m_inner.m_reads, 3);
    EXPECT_EQ(reader->tell(), 10000);
    // Bytes 10000 to 10099 lie in the held block, 8192 to 12287, so the count stays at 3.
    EXPECT_EQ(readBytes(*reader, 100), m_bytes.substr(10000, 100));
    EXPECT_EQ(m_inner.m_reads, 3);
}

TEST_F(FBlockStreamReaderTest, ReadsInAnyPiecesGiveTheInnerBytes)
{
    std::mt19937 random(31);
    auto reader = makeObject<FBlockStreamReader>(&m_inner, 1000);
    std::string all;
    while (true) {
        const std::string piece = readBytes(*reader, std::int32_t(random() % 2500));
        // A requested size of 0 also gives an empty piece, so the position has to confirm the end.
        if (piece.empty() && reader->tell() == 20000)
            break;
        all += piece;
        if (random() % 4 == 0 && all.size() >= 5) {
            // Going back five bytes can cross into the block before; the collected text is
            // shortened to match, and the bytes are read again.
            reader->seek(-5, kSeekFromCurrent);
            all.resize(all.size() - 5);
        }
    }
    EXPECT_EQ(all, m_bytes);
}

TEST_F(FBlockStreamReaderTest, SeeksOutsideTheBlockMoveTheInnerStream)
{
    auto reader = makeObject<FBlockStreamReader>(&m_inner, 4096);
    EXPECT_EQ(readBytes(*reader, 10), m_bytes.substr(0, 10));
    EXPECT_EQ(reader->seek(15000, kSeekFromStart), 15000);
    EXPECT_EQ(readBytes(*reader, 10), m_bytes.substr(15000, 10));
    // The step counts from the reader's position 15010, not from where the inner stream stands.
    EXPECT_EQ(reader->seek(-5000, kSeekFromCurrent), 10010);
    EXPECT_EQ(readBytes(*reader, 10), m_bytes.substr(10010, 10));
    reader->rewind();
    EXPECT_EQ(readBytes(*reader, 10), m_bytes.substr(0, 10));
}

TEST_F(FBlockStreamReaderTest, RefusesWritesAndOtherSeeks)
{
    auto reader = makeObject<FBlockStreamReader>(&m_inner, 4096);
    EXPECT_EQ(readBytes(*reader, 10), m_bytes.substr(0, 10));
    EXPECT_EQ(reader->seek(0, kSeekFromEnd), -1);
    EXPECT_EQ(reader->seek(0, 5), -1);
    // From position 10 this would land at -1; the refusal must leave the position alone.
    EXPECT_EQ(reader->seek(-11, kSeekFromCurrent), -1);
    EXPECT_EQ(reader->tell(), 10);
    EXPECT_EQ(reader->writeRaw("x", 1), 0);

    // flush drops what is held: the position becomes the inner stream's.
    reader->flush();
    // Loading the block took the inner stream to 4096, so bytes 10 to 4095 are skipped once the
    // block is dropped.
    EXPECT_EQ(reader->tell(), 4096);
    EXPECT_EQ(readBytes(*reader, 4), m_bytes.substr(4096, 4));

    // Without an inner stream, reads and seeks report -1.
    auto detached = makeObject<FBlockStreamReader>();
    char byte = 0;
    EXPECT_EQ(detached->readRaw(&byte, 1), -1);
    EXPECT_EQ(detached->seek(0, kSeekFromStart), -1);
}

} // namespace
