/*
 * Checks allocateAligned and freeAligned over a grid of sizes and alignments, then the two ways a
 * request can fail. An unsupported alignment gives null, while memory that cannot be had throws
 * OutOfMemory.
 */
#include "core/memory/AlignedMemory.h"

#include "core/base/OutOfMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

TEST(AlignedMemory, AddressesAreMultiplesOfTheAlignment)
{
    for (std::size_t alignment : { 2, 4, 8, 16, 64, 4096 }) {
        // Size 0 is included because it too must give a non-null, aligned block that can be freed.
        for (std::size_t size : { 0, 1, 100, 5000 }) {
            void* block = allocateAligned(size, alignment);
            ASSERT_NE(block, nullptr) << alignment << "/" << size;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u) << alignment << "/" << size;
            std::memset(block, 0x5A, size); // the whole size is usable
            freeAligned(block);
        }
    }
    freeAligned(nullptr);
}

TEST(AlignedMemory, AlignmentsThatAreNoPowerOfTwoAreRefused)
{
    // 1 is a power of two as well, yet it is refused like the others; the smallest alignment
    // accepted above is 2.
    for (std::size_t alignment : { 0, 1, 3, 6, 12, 48, 100 })
        EXPECT_EQ(allocateAligned(100, alignment), nullptr) << alignment;
}

TEST(AlignedMemory, MemoryThatCannotBeHadThrows)
{
    try {
        // Half the address range cannot be allocated, but adding the alignment to it does not
        // overflow, so the failure comes from the allocation itself.
        void* block = allocateAligned(std::numeric_limits<std::size_t>::max() / 2, 64);
        freeAligned(block);
        FAIL() << "an impossible allocation succeeded";
    } catch (const OutOfMemory& error) {
        EXPECT_EQ(std::string(error.what()), "Not enough memory!");
    }
}
