/*
 * Tests the archived form of a buffer, how damaged records are refused, and the pool that hands
 * out spare memory again. A record is a 32-bit size, a 32-bit fill and then as many bytes as the
 * size says, so a reader has to hold the size against the data before relying on it. The pool
 * tests follow a block of memory by its address from a giver to a taker.
 */
#include "objects/CmBuffer.h"

#include "objects/BufferPool.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/objects/Number.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace TestSupport;

namespace {

// The sizes are written as given and need not match the bytes, so broken records can be made as
// well.
std::vector<std::uint8_t> record(std::uint32_t size, std::uint32_t filled, std::vector<std::uint8_t> bytes)
{
    std::vector<std::uint8_t> made;
    appendInt32(made, std::int32_t(size));
    appendInt32(made, std::int32_t(filled));
    made.insert(made.end(), bytes.begin(), bytes.end());
    return made;
}

TEST(CmBuffer, RecordHoldsSizeFillAndTheWholeSizeWithNothingPastTheFill)
{
    CmBuffer buffer(8, 0xAB);
    ASSERT_TRUE(buffer.setFillSize(3));
    MemoryArchive archive;
    ASSERT_TRUE(buffer.writeTo(archive));
    // The buffer was made with 0xAB in all eight bytes, yet the record has zeros behind the fill,
    // so unused content is not written out.
    EXPECT_EQ(archive.bytes(), record(8, 3, { 0xAB, 0xAB, 0xAB, 0, 0, 0, 0, 0 }));

    archive.rewind();
    CmBuffer read;
    ASSERT_TRUE(read.readFrom(archive));
    EXPECT_EQ(read.size(), 8u);
    EXPECT_EQ(read.fillSize(), 3u);
    EXPECT_TRUE(read.isEqual(&buffer));
}

TEST(CmBuffer, BadRecordsLeaveTheBufferAsItWas)
{
    // The first breaks off inside the 8-byte head, the second has 3 of its 8 bytes, and the third
    // announces the largest 32-bit size.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        { "short head", { 8, 0, 0, 0, 3 } },
        { "short bytes", record(8, 3, { 1, 2, 3 }) },
        { "4 GiB announced", record(0xFFFFFFFF, 0xFFFFFFFF, { 1, 2, 3, 4 }) },
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.what);
        CmBuffer buffer("xyz", 3);
        MemoryArchive archive(bad.bytes, {});
        EXPECT_FALSE(buffer.readFrom(archive));
        EXPECT_EQ(buffer.fillSize(), 3u);
        EXPECT_EQ(std::memcmp(buffer.data(), "xyz", 3), 0);
    }
}

TEST(CmBuffer, AnnouncedSizeBeyondTheBytesLeftIsRefusedBeforeReading)
{
    MemoryArchive archive(record(0xFFFFFFFF, 4, { 1, 2, 3, 4 }), {});
    Buffer buffer;
    // 12 is the length of the whole record, 8 bytes of head and 4 of data, and far below the
    // announced size.
    EXPECT_FALSE(CmBuffer::readBuffer(archive.getStreamer(), buffer, 12));
    // Only the head was read.
    EXPECT_EQ(archive.getStreamer().tell(), 8);
    EXPECT_EQ(buffer.data(), nullptr);
    // A fill of 9 in a size of 4 is accepted and cut down to 4.
    MemoryArchive fits(record(4, 9, { 1, 2, 3, 4 }), {});
    ASSERT_TRUE(CmBuffer::readBuffer(fits.getStreamer(), buffer, 12));
    EXPECT_EQ(buffer.fillSize(), 4u);
}

TEST(CmBuffer, EqualByBytesInUseOnlyAndNeverToOtherClasses)
{
    CmBuffer small("abc", 3);
    CmBuffer large(64);
    ASSERT_TRUE(large.put("abc", 3));
    EXPECT_TRUE(small.isEqual(&large));
    ASSERT_TRUE(large.put("d", 1));
    EXPECT_FALSE(small.isEqual(&large));
    EXPECT_FALSE(small.isEqual(newNumber(1)));
    const auto copy = small.clone();
    EXPECT_TRUE(copy->isEqual(&small));
    EXPECT_NE(copy.get(), &small);
}

TEST(BufferPool, AcquireTakesTheFirstSpareBlockLargeEnough)
{
    BufferPool pool;
    Buffer first(100);
    Buffer second(1000);
    const std::uint8_t* secondMemory = second.data();
    pool.recycle(first);
    pool.recycle(second);
    EXPECT_EQ(first.data(), nullptr);
    EXPECT_EQ(pool.spareCount(), 2);

    Buffer taker;
    // 100 bytes are too few for 500, so the second block is taken; the equal address shows that
    // its memory moved without a copy.
    ASSERT_TRUE(pool.acquire(taker, 500));
    EXPECT_EQ(taker.data(), secondMemory);
    EXPECT_EQ(pool.spareCount(), 1);

    Buffer tooLarge;
    // No spare block holds 5000 bytes, so new memory is made and the spare one stays.
    ASSERT_TRUE(pool.acquire(tooLarge, 5000));
    EXPECT_EQ(tooLarge.size(), 5000u);
    EXPECT_EQ(pool.spareCount(), 1);

    Buffer empty;
    pool.recycle(empty);
    EXPECT_EQ(pool.spareCount(), 1);
    pool.trim(0);
    EXPECT_EQ(pool.spareCount(), 0);
}

TEST(BufferPool, WholeBlocksComeAndGo)
{
    BufferPool pool;
    const auto made = pool.takeBlock(64);
    EXPECT_EQ(made->size(), 64u);
    pool.putBlock(made);
    // An empty block and a null pointer are ignored, so just the 64-byte block is spare.
    pool.putBlock(makeObject<CmBuffer>());
    pool.putBlock(nullptr);
    EXPECT_EQ(pool.spareCount(), 1);
    EXPECT_EQ(pool.takeBlock(10).get(), made.get());
    EXPECT_EQ(pool.takeBlock(0)->size(), 0u);
}

TEST(BufferPool, OnePoolIsMadeOnFirstRequest)
{
    BufferPool* pool = BufferPool::instance(true);
    ASSERT_NE(pool, nullptr);
    // With false no pool is made, so this must find the one from the first request.
    EXPECT_EQ(BufferPool::instance(false), pool);
}

} // namespace
