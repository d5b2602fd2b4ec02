/*
 * Checks the buffered streams, with one held block or two, against inner memory streams whose
 * content can be looked at directly. Writes change the held block and reach the inner stream in
 * whole blocks, on a flush, when a write needs another block, or when the stream is destroyed;
 * destruction also brings the inner stream to its exact size. Many tests therefore put the stream
 * in an inner scope and compare the content after it. Further tests cover clones, lasting errors,
 * pooled blocks and reads that bypass the block.
 */
#include "files/streams/FBufferedStream.h"

#include "core/streaming/SeekMode.h"
#include "files/streams/FDoubleBufferedStream.h"

#include "tests/files/CompressionTestSupport.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

using TestSupport::contentOf;
using TestSupport::fillStream;
using TestSupport::LimitedStream;
using TestSupport::randomBytes;
using TestSupport::readBytes;

namespace {

class FBufferedStreamTest : public ::testing::Test {
protected:
    void SetUp() override { fillStream(m_inner, m_bytes); }

    std::string m_bytes = randomBytes(10000, 20);
    // Belongs to the fixture, so it is still alive when a test's local stream is destroyed and
    // writes its block back.
    FMemoryStream m_inner;
};

TEST_F(FBufferedStreamTest, ReadOnlyStreamAnswersSeeksAndReads)
{
    auto stream = adopt(new FBufferedStream(&m_inner, 4096, 0));
    EXPECT_EQ(stream->getBlockSize(), 4096u);
    EXPECT_EQ(stream->getSize(), 10000);
    // A read-only stream cannot stand past its end: 20000 is cut to 10000.
    EXPECT_EQ(stream->seek(20000, kSeekFromStart), 10000);
    EXPECT_EQ(stream->seek(8000, kSeekFromStart), 8000);
    // 5000 bytes are asked for, but only the 2000 from 8000 on exist.
    EXPECT_EQ(readBytes(*stream, 5000), m_bytes.substr(8000));
    EXPECT_EQ(readBytes(*stream, 10), "");

    struct Case {
        std::int64_t position;
        std::int32_t count;
    };
    // The cases cross a block edge (4095 + 2), span several blocks (4000 + 5000), run past the end
    // (9999 + 5), start at the end, and read nothing.
    const Case cases[] = { { 0, 10000 }, { 4095, 2 }, { 4000, 5000 }, { 9999, 5 }, { 10000, 1 }, { 100, 0 } };
    for (const Case& c : cases) {
        EXPECT_EQ(stream->seek(c.position, kSeekFromStart), c.position);
        EXPECT_EQ(readBytes(*stream, c.count), m_bytes.substr(std::size_t(c.position), std::size_t(c.count)))
            << c.position;
    }
    EXPECT_EQ(stream->seek(-500, kSeekFromEnd), 9500);
    // A target before the start is cut to 0 instead of refused.
    EXPECT_EQ(stream->seek(-20000, kSeekFromCurrent), 0);
    // The refused write must not mark a read-only stream as failed, as isOk() confirms.
    EXPECT_EQ(stream->writeRaw("x", 1), -1);
    EXPECT_TRUE(stream->isOk());
}

TEST_F(FBufferedStreamTest, BlockSizeIsAWholeNumberOfPages)
{
    auto stream = adopt(new FBufferedStream(&m_inner, 5000, 0));
    // 5000 is rounded up to two pages of 4096.
    EXPECT_EQ(stream->getBlockSize(), 8192u);
    EXPECT_EQ(readBytes(*stream, 10000), m_bytes);
}

TEST_F(FBufferedStreamTest, WritingPastTheEndGrowsToTheExactSize)
{
    {
        auto stream = adopt(new FBufferedStream(&m_inner, 4096, FBufferedStream::kWritable));
        // A writable stream may stand past the end; the gap from 10000 to 12000 is expected to
        // read as zeros.
        EXPECT_EQ(stream->seek(12000, kSeekFromStart), 12000);
        EXPECT_EQ(stream->writeRaw("tail", 4), 4);
        EXPECT_EQ(stream->getSize(), 12004);
        stream->flush();
        // Whole blocks went out.
        EXPECT_EQ(m_inner.getSize(), 12288);
        stream->seek(9998, kSeekFromStart);
        EXPECT_EQ(readBytes(*stream, 2), m_bytes.substr(9998));
    }
    EXPECT_EQ(contentOf(m_inner), m_bytes + std::string(2000, '\0') + "tail");
}

TEST_F(FBufferedStreamTest, WriteAcrossTheEndOfTheHeldBytesExtendsThem)
{
    FMemoryStream small;
    fillStream(small, std::string(100, 'a'));
    auto stream = adopt(new FBufferedStream(&small, 4096, FBufferedStream::kWritable));
    EXPECT_EQ(readBytes(*stream, 10), std::string(10, 'a')); // loads the block: 100 bytes held
    stream->seek(95, kSeekFromStart);
    // Covers bytes 95 to 104 while 100 are held: five are replaced and five extend the held part
    // to 105.
    EXPECT_EQ(stream->writeRaw("0123456789", 10), 10);
    stream->rewind();
    EXPECT_EQ(readBytes(*stream, 200), std::string(95, 'a') + "0123456789");
}

TEST_F(FBufferedStreamTest, ShortWriteBackIsAnErrorForGood)
{
    LimitedStream inner;
    // The limit lies inside the second block (4096 to 8191), so its write-back can store only 904
    // bytes.
    inner.limitSizeTo(5000);
    auto stream = adopt(new FBufferedStream(&inner, 4096, FBufferedStream::kWritable));
    const std::string data = randomBytes(10000, 21);
    EXPECT_EQ(stream->writeRaw(data.data(), 10000), -1);
    EXPECT_FALSE(stream->isOk());
    EXPECT_FALSE(stream->isValid());
    // Even a write that would fit in the block is refused after the failure, since earlier data
    // has been lost.
    EXPECT_EQ(stream->writeRaw("x", 1), -1);
}

TEST_F(FBufferedStreamTest, NegativeCountIsAnErrorForGood)
{
    auto stream = adopt(new FBufferedStream(&m_inner, 4096, FBufferedStream::kWritable));
    // A bad count blocks later writes for good, but reading goes on, as the last check shows.
    EXPECT_EQ(stream->writeRaw("x", -1), -1);
    EXPECT_EQ(stream->writeRaw("x", 1), -1);
    EXPECT_FALSE(stream->isOk());
    EXPECT_EQ(readBytes(*stream, 5), m_bytes.substr(0, 5));
}

TEST_F(FBufferedStreamTest, InterfacesAreTheInnerStreams)
{
    auto stream = adopt(new FBufferedStream(&m_inner, 4096, 0));
    IPtr<IBStream> asked = queryAs<IBStream>(static_cast<FObject*>(stream.get()));
    // The query is answered by the inner stream, so a caller using this pointer goes past the held
    // block and does not see changes still waiting there.
    EXPECT_EQ(asked.get(), static_cast<IBStream*>(&m_inner));
    auto detached = adopt(new FBufferedStream);
    // Starts non-null to show that a failed query clears the result.
    void* object = &m_inner;
    EXPECT_EQ(detached->queryInterface(IBStream::iid, &object), kResultFalse);
    EXPECT_EQ(object, nullptr);
    EXPECT_FALSE(detached->isValid());
    char byte = 0;
    EXPECT_EQ(detached->readRaw(&byte, 1), -1);
    EXPECT_EQ(detached->writeRaw(&byte, 1), -1);
}

// Random seeks, reads and writes give what a plain memory stream gives, and the inner stream
// ends up holding exactly the same bytes.
template <typename Stream> void checkAgainstMemory(std::uint32_t seed)
{
    // The same seed repeats the same steps, so a failure can be reproduced.
    std::mt19937 random(seed);
    const std::string initial = randomBytes(10000, seed);
    FMemoryStream inner;
    fillStream(inner, initial);
    FMemoryStream model;
    fillStream(model, initial);
    {
        // This scope ends before the contents are compared, so that pending changes and the exact
        // size have reached the inner stream.
        auto stream = adopt(new Stream(&inner, 4096, FBufferedStream::kWritable));
        for (int step = 0; step < 400; ++step) {
            const std::int64_t size = model.getSize();
            // Reaches up to 2999 bytes past the current end, so some writes leave a gap to fill
            // with zeros.
            const auto position = std::int64_t(random() % std::uint32_t(size + 3000));
            ASSERT_EQ(stream->seek(position, kSeekFromStart), position);
            model.seek(position, kSeekFromStart);
            // Up to 8999 bytes, enough to touch four blocks when the start lies near a block's
            // end.
            const auto count = std::int32_t(random() % 9000);
            if (random() % 2) {
                const std::string data = randomBytes(std::size_t(count), random());
                ASSERT_EQ(stream->writeRaw(data.data(), count), count);
                model.writeRaw(data.data(), count);
            } else {
                ASSERT_EQ(readBytes(*stream, count), readBytes(model, count)) << step;
                // Memory moves to its end when read past it; the buffered stream stays put.
                if (position > size)
                    model.seek(position, kSeekFromStart);
            }
            // Checked after each step, so a drift in position shows at the step that caused it and
            // not in the final content.
            ASSERT_EQ(stream->tell(), model.tell()) << step;
        }
        EXPECT_TRUE(stream->isOk());
    }
    EXPECT_EQ(contentOf(inner), contentOf(model));
}

TEST(FBufferedStreams, BehaveLikeMemory)
{
    for (std::uint32_t seed : { 1u, 2u, 3u }) {
        checkAgainstMemory<FBufferedStream>(seed);
        checkAgainstMemory<FDoubleBufferedStream>(seed);
    }
}

TEST_F(FBufferedStreamTest, ACloneReadsTheSameBytesAndNeverWritesBackTheOriginalsBlock)
{
    auto stream = adopt(new FBufferedStream(&m_inner, 4096, FBufferedStream::kWritable));
    EXPECT_EQ(stream->writeRaw("old", 3), 3);
    IPtr<CmObject> made = stream->clone();
    auto* clone = dynamic_cast<FBufferedStream*>(made.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->tell(), 3);
    EXPECT_EQ(clone->getSize(), 10000);
    // The clone continues at position 3 within its copy of the block; its reads must not move the
    // other stream.
    EXPECT_EQ(readBytes(*clone, 5), m_bytes.substr(3, 5));
    clone->seek(0, kSeekFromStart);
    EXPECT_EQ(readBytes(*clone, 3), "old"); // the copied block, changes included

    stream->seek(0, kSeekFromStart);
    EXPECT_EQ(stream->writeRaw("NEW", 3), 3);
    // Destroying the stream writes its changed block back, so "NEW" is in the inner stream while
    // the clone still holds "old".
    stream = nullptr;
    ASSERT_EQ(contentOf(m_inner).substr(0, 3), "NEW");
    // The clone wrote nothing: the block it holds is no change of its own to write back.
    made = nullptr;
    EXPECT_EQ(contentOf(m_inner).substr(0, 3), "NEW");
    EXPECT_EQ(contentOf(m_inner).substr(3), m_bytes.substr(3));
}

TEST_F(FBufferedStreamTest, ADoubleBufferedCloneKeepsBothBlocks)
{
    auto stream = adopt(new FDoubleBufferedStream(&m_inner, 4096, FBufferedStream::kWritable));
    EXPECT_EQ(stream->writeRaw("NEW", 3), 3);
    stream->seek(8192, kSeekFromStart);
    // 8192 starts the third block, so the stream now holds blocks 0 and 2, and the clone has to
    // give correct bytes for both.
    EXPECT_EQ(stream->writeRaw("X", 1), 1); // block 0 written back and kept as the second block
    const IPtr<CmObject> made = stream->clone();
    auto* clone = dynamic_cast<FDoubleBufferedStream*>(made.get());
    ASSERT_NE(clone, nullptr);
    clone->seek(0, kSeekFromStart);
    EXPECT_EQ(readBytes(*clone, 5), "NEW" + m_bytes.substr(3, 2));
    clone->seek(8192, kSeekFromStart);
    EXPECT_EQ(readBytes(*clone, 2), "X" + m_bytes.substr(8193, 1));
}

TEST_F(FBufferedStreamTest, DoubleBufferedReadsLeaveTheWriteBlockAlone)
{
    auto stream = adopt(new FDoubleBufferedStream(&m_inner, 4096, FBufferedStream::kWritable));
    EXPECT_EQ(readBytes(*stream, 10), m_bytes.substr(0, 10));
    stream->seek(0, kSeekFromStart);
    EXPECT_EQ(stream->writeRaw("NEW", 3), 3);
    // Reads elsewhere do not write the block back.
    stream->seek(9000, kSeekFromStart);
    // Served through the second block; the inner stream still has the old first bytes afterwards,
    // so the changed block has not been written.
    EXPECT_EQ(readBytes(*stream, 1000), m_bytes.substr(9000));
    EXPECT_EQ(contentOf(m_inner).substr(0, 3), m_bytes.substr(0, 3));
    stream->seek(0, kSeekFromStart);
    EXPECT_EQ(readBytes(*stream, 5), "NEW" + m_bytes.substr(3, 2));
    // A write in another block does; the block left stays readable, changes included.
    stream->seek(8192, kSeekFromStart);
    EXPECT_EQ(stream->writeRaw("X", 1), 1);
    EXPECT_EQ(contentOf(m_inner).substr(0, 3), "NEW");
    stream->seek(4094, kSeekFromStart);
    // Bytes 4094 to 4097 lie half in block 0 and half in block 1, so the read has to join the two.
    EXPECT_EQ(readBytes(*stream, 4), m_bytes.substr(4094, 4));
    stream->seek(0, kSeekFromStart);
    EXPECT_EQ(readBytes(*stream, 3), "NEW");
}

} // namespace

namespace {

TEST(FBufferedStreamPool, BlocksComeFromThePoolAndGoBackZeroed)
{
    auto pool = adopt(new BufferPool);
    // Filled with 0xAA, so leftover content would show in the gap read below.
    Buffer used(8192, 0xAA);
    pool->recycle(used);
    FMemoryStream inner;
    {
        auto stream = adopt(new FBufferedStream(&inner, 4096, FBufferedStream::kWritable, pool.get()));
        // The only spare has been taken for the stream's block.
        EXPECT_EQ(pool->spareCount(), 0);
        // The spare block was larger: its whole size is the block size.
        EXPECT_EQ(stream->getBlockSize(), 8192u);
        // Leaves bytes 0 to 99 unwritten; only a cleared block gives zeros there.
        stream->seek(100, kSeekFromStart);
        EXPECT_EQ(stream->writeRaw("x", 1), 1);
        stream->rewind();
        // The gap reads as zeros, not as the earlier owner's bytes.
        EXPECT_EQ(readBytes(*stream, 101), std::string(100, '\0') + "x");
    }
    EXPECT_EQ(contentOf(inner), std::string(100, '\0') + "x");
    // Destroying the stream gives its block back to the pool.
    EXPECT_EQ(pool->spareCount(), 1);

    inner.rewind();
    {
        auto stream = adopt(new FDoubleBufferedStream(&inner, 4096, 0, pool.get()));
        // Two blocks are needed and one spare exists, so the pool runs empty and the other block
        // has to be new. It too goes back to the pool in the end.
        EXPECT_EQ(pool->spareCount(), 0);
        auto copy = stream->clone();
        ASSERT_TRUE(copy);
        EXPECT_EQ(readBytes(*stream, 200), std::string(100, '\0') + "x");
    }
    // Both blocks of the stream and both of its clone.
    EXPECT_EQ(pool->spareCount(), 4);

    // Without a pool the requested size holds, and the four larger spares stay where they are.
    auto unpooled = adopt(new FBufferedStream(&inner, 4096, 0));
    EXPECT_EQ(unpooled->getBlockSize(), 4096u);
    EXPECT_EQ(pool->spareCount(), 4);
}

} // namespace

namespace {

// Counts the reads that reach it.
class CountingStream : public FMemoryStream {
    DECLARE_FOBJECT_CLASS(CountingStream, FMemoryStream, "CountingStream")

    std::int64_t readRaw(void* buffer, std::int32_t count) override
    {
        // One count per call, however many bytes are asked for: this tells a single large transfer
        // from several block-sized ones.
        ++reads;
        return FMemoryStream::readRaw(buffer, count);
    }

    int reads = 0;
};

// Must match the block size of 4096 given to the streams below, or the positions would miss the
// block edges.
constexpr std::int64_t kBlock = 4096;

} // namespace

// Reads that start at, before and after block edges, of lengths around whole blocks, give what a
// plain byte vector gives, whether they go through the block or straight past it; so do reads
// while a changed block is held.
TEST(FBufferedStreams, ReadsAtEveryBlockEdgeGiveTheBytesThere)
{
    // The extra 123 bytes leave a partial sixth block, so reads near the end meet a block that is
    // not full.
    const std::string bytes = randomBytes(std::size_t(5 * kBlock + 123), 41);
    const auto size = std::int64_t(bytes.size());
    const std::int64_t positions[]
        = { 0, 1, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock, 3 * kBlock - 1, size - kBlock, size - 1, size, size + 5 };
    const std::int32_t counts[]
        = { 0, 1, 4095, 4096, 4097, 8191, 8192, 8193, 12288, std::int32_t(size), std::int32_t(size + kBlock) };
    for (const std::uint8_t flags : { std::uint8_t(0), FBufferedStream::kWritable }) {
        FMemoryStream inner;
        fillStream(inner, bytes);
        inner.rewind();
        auto plain = adopt(new FBufferedStream(&inner, 4096, flags));
        auto twoBlocks = adopt(new FDoubleBufferedStream(&inner, 4096, flags));
        for (FBufferedStream* stream : { plain.get(), static_cast<FBufferedStream*>(twoBlocks.get()) })
            for (const std::int64_t position : positions)
                for (const std::int32_t count : counts) {
                    // A read-only stream stops at its size; a writable one may stand past it.
                    const std::int64_t reached = flags ? position : std::min(position, size);
                    ASSERT_EQ(stream->seek(position, kSeekFromStart), reached);
                    // substr throws for a start past the end, so the start is limited to size; a
                    // count that is too long is cut by substr itself.
                    const std::size_t from = std::size_t(std::min(position, size));
                    const std::string expected = bytes.substr(from, std::size_t(count));
                    ASSERT_EQ(readBytes(*stream, count), expected) << int(flags) << " " << position << " " << count;
                    // The position moves by the bytes delivered, not by those asked for, and stays
                    // put past the end.
                    EXPECT_EQ(stream->tell(), reached + std::int64_t(expected.size()));
                }
    }
}

TEST(FBufferedStreams, WholeBlockReadsSeeWhatWasWrittenBeforeThem)
{
    const std::string bytes = randomBytes(std::size_t(4 * kBlock), 42);
    FMemoryStream inner;
    fillStream(inner, bytes);
    inner.rewind();
    // Takes each change at once, while the inner stream may still have the old bytes.
    std::string expected = bytes;
    {
        auto stream = adopt(new FBufferedStream(&inner, 4096, FBufferedStream::kWritable));
        // Changes at a block start stay in the held block until the position leaves it.
        for (const std::int64_t at : { kBlock, 0 * kBlock, 3 * kBlock }) {
            ASSERT_EQ(stream->seek(at, kSeekFromStart), at);
            ASSERT_EQ(stream->writeRaw("changed", 7), 7);
            expected.replace(std::size_t(at), 7, "changed");
            // Going back to the same block start leaves the change in the held block. The
            // three-block read then covers that block from its first byte; taken straight from the
            // inner stream without regard to the change, it would return old data.
            ASSERT_EQ(stream->seek(at, kSeekFromStart), at);
            // From the fourth block only one block is left, so both sides are cut to 4096 bytes.
            ASSERT_EQ(readBytes(*stream, std::int32_t(3 * kBlock)), expected.substr(std::size_t(at), 3 * kBlock)) << at;
            ASSERT_EQ(stream->seek(0, kSeekFromStart), 0);
            ASSERT_EQ(readBytes(*stream, std::int32_t(4 * kBlock)), expected) << at;
        }
    }
    // Compared after the stream is gone, when the last change must have been written back.
    EXPECT_EQ(contentOf(inner), expected);
}

TEST(FBufferedStreams, ReadsOfWholeBlocksGoStraightToTheInnerStream)
{
    CountingStream inner;
    fillStream(inner, randomBytes(std::size_t(20 * kBlock), 43));
    inner.rewind();
    auto stream = adopt(new FBufferedStream(&inner, 4096, 0));
    std::string bytes(std::size_t(16 * kBlock), '\0');
    ASSERT_EQ(stream->readRaw(bytes.data(), std::int32_t(bytes.size())), std::int64_t(bytes.size()));
    // Starting at a block edge, all 16 blocks arrive in one transfer, without one read per block.
    EXPECT_EQ(inner.reads, 1);
    // From inside a block: the rest of it through the block, whole blocks past it, the last part
    // through the block again.
    inner.reads = 0;
    ASSERT_EQ(stream->seek(100, kSeekFromStart), 100);
    ASSERT_EQ(stream->readRaw(bytes.data(), std::int32_t(bytes.size())), std::int64_t(bytes.size()));
    // From 100, the first block gives 3996 bytes, 15 whole blocks give 61440, and the last 100
    // come from one more block: 65536 bytes in three reads.
    EXPECT_EQ(inner.reads, 3);
}
