/*
 * Checks that the random source fills whole buffers with differing data and leaves the buffer
 * alone when asked for no bytes.
 */
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <vector>

TEST(Random, FillsLargeBuffersAndTwoDrawsDiffer)
{
    // Both start as zeros, so calls that report success without writing would leave them equal.
    std::vector<unsigned char> first(4096, 0), second(4096, 0);
    ASSERT_TRUE(Platform::fillRandomBytes(first.data(), first.size()));
    ASSERT_TRUE(Platform::fillRandomBytes(second.data(), second.size()));
    EXPECT_NE(first, second);

    // Roughly half of 32768 random bits are set; a buffer left mostly untouched would fail this.
    std::size_t setBits = 0;
    // The expected count is 16384 with a standard deviation of about 90, so the limits lie some
    // fifteen deviations away and chance will not reach them.
    for (unsigned char byte : first)
        setBits += std::bitset<8>(byte).count();
    EXPECT_GT(setBits, 15000u);
    EXPECT_LT(setBits, 17800u);
}

TEST(Random, ZeroBytesSucceedsWithoutTouchingTheBuffer)
{
    std::array<unsigned char, 4> buffer { 1, 2, 3, 4 };
    EXPECT_TRUE(Platform::fillRandomBytes(buffer.data(), 0));
    EXPECT_EQ(buffer, (std::array<unsigned char, 4> { 1, 2, 3, 4 }));
}
