/*
 * Checks the 32-bit and 64-bit millisecond counts against a short sleep and against each other.
 */
#include "core/threads/SystemTime.h"

#include "core/threads/FThread.h"

#include <gtest/gtest.h>

TEST(SystemTime, ReadingsAFewMillisecondsApartDifferByThatMuch)
{
    const std::uint32_t before = getSystemTimeMs();
    const std::uint64_t before64 = getSystemTimeMs64();
    FThread::sleep(50);
    const std::uint32_t after = getSystemTimeMs();
    const std::uint64_t after64 = getSystemTimeMs64();

    // Differences of 32-bit readings are taken in 32 bits, so they stay right across the wrap.
    EXPECT_GE(std::uint32_t(after - before), 50u);
    // The upper bound is loose so that a busy machine does not fail the test.
    EXPECT_LT(std::uint32_t(after - before), 5000u);
    EXPECT_GE(after64 - before64, 50u);
}

TEST(SystemTime, ThirtyTwoBitCountIsTheLowHalfOfTheFullOne)
{
    // The 32-bit reading is taken between two 64-bit ones, so it must lie between their low
    // halves.
    const std::uint64_t earlier = getSystemTimeMs64();
    const std::uint32_t reading = getSystemTimeMs();
    const std::uint64_t later = getSystemTimeMs64();
    EXPECT_LE(std::uint32_t(earlier), reading);
    EXPECT_LE(reading, std::uint32_t(later));
    EXPECT_GT(earlier, 0u);
}
