/*
 * Checks the bookkeeping of FStreamCounter: writes and seeks move a position, and the size grows
 * when the position passes it. A clone takes over both numbers and then goes its own way. At the
 * numeric limits the values stick instead of wrapping.
 */
#include "files/streams/FStreamCounter.h"

#include "core/streaming/SeekMode.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(FStreamCounter, ACloneCountsOnFromTheSameSizeAndPosition)
{
    FStreamCounter counter;
    EXPECT_EQ(counter.writeRaw("0123456789", 10), 10);
    counter.seek(4, kSeekFromStart);
    const IPtr<CmObject> made = counter.clone();
    ASSERT_TRUE(made && made->isA(FStreamCounter::kClassName));
    auto& clone = static_cast<FStreamCounter&>(*made);
    EXPECT_EQ(clone.getCount(), 4);
    EXPECT_EQ(clone.getSize(), 10);
    EXPECT_EQ(clone.writeRaw("abcdefghijkl", 12), 12);
    // Twelve bytes from position 4 end at 16, so the size grows by 6, not by 12.
    EXPECT_EQ(clone.getSize(), 16);
    EXPECT_EQ(counter.getSize(), 10);
}

TEST(FStreamCounter, CountsWhatIsWritten)
{
    FStreamCounter counter;
    EXPECT_EQ(counter.writeRaw("0123456789", 10), 10);
    EXPECT_EQ(counter.writeRaw("abcde", 5), 5);
    EXPECT_EQ(counter.getCount(), 15);
    EXPECT_EQ(counter.getSize(), 15);
    char byte = 0;
    EXPECT_EQ(counter.readRaw(&byte, 1), 0);
    EXPECT_EQ(counter.writeRaw("x", -1), -1);
    EXPECT_EQ(counter.getCount(), 15);

    // The offset from the end is subtracted here, 15 - 3 = 12, where FStreamProxy adds it.
    EXPECT_EQ(counter.seek(3, kSeekFromEnd), 12);
    // An unknown mode is refused and leaves the position at 12.
    EXPECT_EQ(counter.seek(7, 7), -1);
    EXPECT_EQ(counter.tell(), 12);
    EXPECT_EQ(counter.seek(-100, kSeekFromCurrent), 0);
    EXPECT_EQ(counter.seek(40, kSeekFromStart), 40);
    EXPECT_EQ(counter.getSize(), 40);

    // Rewinding clears the size too, not only the position.
    counter.rewind();
    EXPECT_EQ(counter.getCount(), 0);
    EXPECT_EQ(counter.getSize(), 0);
}

TEST(FStreamCounter, LargeCountsDoNotWrap)
{
    FStreamCounter counter;
    EXPECT_EQ(counter.seek(std::numeric_limits<std::int64_t>::max(), kSeekFromStart),
        std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(counter.writeRaw("x", 1), 1);
    EXPECT_EQ(counter.getCount(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(counter.getSize(), std::numeric_limits<std::int32_t>::max());
    // The end minus the smallest 64-bit value would overflow, so the result is held at the
    // maximum.
    EXPECT_EQ(
        counter.seek(std::numeric_limits<std::int64_t>::min(), kSeekFromEnd), std::numeric_limits<std::int64_t>::max());
}

} // namespace
