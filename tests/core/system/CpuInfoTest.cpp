/*
 * Checks CpuInfo's processor counts against the standard library's figure and the edges of the
 * index range it reports as available.
 */
#include "core/system/CpuInfo.h"

#include <gtest/gtest.h>

#include <thread>

TEST(CpuInfo, CountsTheProcessorsTheSystemRuns)
{
    const CpuInfo info;
    EXPECT_EQ(std::uint32_t(info.availableCount()), std::thread::hardware_concurrency());
    EXPECT_GE(info.processorCount(), info.availableCount());
    // Indexes start at 0: with 8 available, 7 is the last.
    const std::int32_t last = info.availableCount() - 1;
    EXPECT_TRUE(info.isCpuAvailable(0));
    EXPECT_TRUE(info.isCpuAvailable(last));
    EXPECT_FALSE(info.isCpuAvailable(last + 1));
    EXPECT_FALSE(info.isCpuAvailable(-1));
}
