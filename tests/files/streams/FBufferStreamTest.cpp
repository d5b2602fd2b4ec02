/*
 * Checks a stream laid over a caller's Buffer. The stream keeps no position of its own: it uses
 * the Buffer's fill size, so each read, write or seek changes that size, and streams over the same
 * Buffer move together. The Buffer must outlive the streams on it.
 */
#include "files/streams/FBufferStream.h"

#include "core/memory/Buffer.h"
#include "core/streaming/SeekMode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FBufferStream, WritesAtTheFillSizeAndGrowsTheBuffer)
{
    Buffer buffer;
    FBufferStream stream(buffer);
    EXPECT_EQ(stream.writeRaw("hello", 5), 5);
    EXPECT_EQ(stream.tell(), 5);
    EXPECT_GE(buffer.size(), 5u);
    stream.seek(1, kSeekFromStart);
    EXPECT_EQ(stream.writeRaw("EL", 2), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 5), "hELlo");
    // A negative count and a null source write nothing and leave the position at 3, where "EL"
    // ended.
    EXPECT_EQ(stream.writeRaw("x", -1), 0);
    EXPECT_EQ(stream.writeRaw(nullptr, 1), 0);
    // The fill size is now 3 although five bytes were written; it marks the position, not the
    // amount of data.
    EXPECT_EQ(stream.tell(), 3);
}

TEST(FBufferStream, ACloneWorksOnTheSameBuffer)
{
    Buffer buffer;
    FBufferStream stream(buffer);
    stream.setByteOrder(FStreamer::kBigEndian);
    EXPECT_EQ(stream.writeRaw("ab", 2), 2);
    const IPtr<CmObject> made = stream.clone();
    ASSERT_TRUE(made && made->isA(FBufferStream::kClassName));
    auto& clone = static_cast<FBufferStream&>(*made);
    EXPECT_EQ(clone.getByteOrder(), FStreamer::kBigEndian);
    EXPECT_EQ(clone.tell(), 2);
    EXPECT_EQ(clone.writeRaw("cd", 2), 2);
    // The position is the Buffer's fill size, so both streams move.
    EXPECT_EQ(stream.tell(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 4), "abcd");
}

TEST(FBufferStream, ReadsUpToTheBuffersSizeAndStartsOverAfterTheEnd)
{
    Buffer buffer("abcdef", 6);
    FBufferStream stream(buffer);
    stream.rewind();
    char bytes[8] = {};
    EXPECT_EQ(stream.readRaw(bytes, 4), 4);
    // Four bytes are asked for and two are left, so the read is cut short.
    EXPECT_EQ(stream.readRaw(bytes + 4, 4), 2);
    EXPECT_EQ(std::string(bytes, 6), "abcdef");
    EXPECT_EQ(stream.tell(), 6);

    // A read that starts at the end returns 0 and moves back to the start, so a further read
    // begins with 'a' again. A loop that stops on a short read would miss this step.
    EXPECT_EQ(stream.readRaw(bytes, 4), 0);
    EXPECT_EQ(stream.tell(), 0);
    EXPECT_EQ(stream.readRaw(bytes, 1), 1);
    EXPECT_EQ(bytes[0], 'a');
    // Counts of zero or less must not trigger the return to the start.
    EXPECT_EQ(stream.readRaw(bytes, 0), 0);
    EXPECT_EQ(stream.readRaw(bytes, -3), 0);
    EXPECT_EQ(stream.tell(), 1);
}

TEST(FBufferStream, SeeksWithinWhatTheBufferCanHold)
{
    struct Case {
        std::int64_t position;
        std::int32_t mode;
        std::int64_t reached;
    };
    // From a fill size of 4 in a buffer of 10 bytes.
    const std::vector<Case> cases = {
        { 8, kSeekFromStart, 8 },
        { 5000, kSeekFromStart, 5000 }, // grows the buffer
        { 3, kSeekFromCurrent, 7 },
        { -4, kSeekFromCurrent, 0 },
        { -5, kSeekFromCurrent, 4 },
        { -1, kSeekFromStart, 4 },
        { std::int64_t(1) << 33, kSeekFromStart, 4 },
        { 3, kSeekFromEnd, 7 },
        { 0, kSeekFromEnd, 10 },
        { 11, kSeekFromEnd, 4 },
        { -1, kSeekFromEnd, 4 },
        { 2, 9, 4 },
    };
    for (const Case& c : cases) {
        Buffer buffer("0123456789", 10);
        static_cast<void>(buffer.setFillSize(4));
        FBufferStream stream(buffer);
        EXPECT_EQ(stream.seek(c.position, c.mode), c.reached) << c.position << " mode " << c.mode;
        EXPECT_EQ(buffer.fillSize(), std::uint32_t(c.reached));
        // A seek to 5000 must enlarge the buffer first, or the fill size would exceed the memory
        // behind it.
        EXPECT_GE(buffer.size(), buffer.fillSize());
    }
}

} // namespace
