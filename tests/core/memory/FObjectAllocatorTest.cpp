/*
 * Checks an allocator that serves slots of one size from blocks of FObjectBlock::kSlotCount slots,
 * and whose free() reports whether it accepted the pointer. Slot addresses and blockCount() show
 * which block served a request. Repeated, misplaced and foreign pointers have to be refused
 * without upsetting later allocations.
 */
#include "core/memory/FObjectAllocator.h"

#include "core/memory/FObjectBlock.h"

#include "tests/core/ExclusiveUse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

TEST(FObjectAllocator, FillsABlockBeforeMakingTheNext)
{
    FObjectAllocator allocator(16);
    EXPECT_EQ(allocator.blockCount(), 1u) << "the first block is made at once";
    std::vector<void*> slots;
    for (std::uint32_t i = 0; i < FObjectBlock::kSlotCount; ++i)
        slots.push_back(allocator.allocate());
    EXPECT_EQ(allocator.blockCount(), 1u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slots[1]) - reinterpret_cast<std::uintptr_t>(slots[0]), 16u);
    // A set drops duplicates, so equal sizes mean that no slot was given out twice.
    EXPECT_EQ(std::set<void*>(slots.begin(), slots.end()).size(), slots.size());

    void* fromSecond = allocator.allocate();
    EXPECT_EQ(allocator.blockCount(), 2u);
    // Both blocks have a free slot after this, so the next allocation shows which block is
    // preferred.
    ASSERT_TRUE(allocator.free(slots[123]));
    EXPECT_EQ(allocator.allocate(), slots[123]) << "the first block's freed slot comes first";
    EXPECT_TRUE(allocator.free(fromSecond));
}

TEST(FObjectAllocator, ADoubleFreeIsDetected)
{
    FObjectAllocator allocator(32);
    void* slot = allocator.allocate();
    void* other = allocator.allocate();
    ASSERT_TRUE(allocator.free(slot));
    EXPECT_FALSE(allocator.free(slot));
    // The refused second free added nothing, so slot is available once: again takes it and next
    // has to be another slot.
    void* again = allocator.allocate();
    void* next = allocator.allocate();
    EXPECT_EQ(again, slot);
    EXPECT_NE(next, slot) << "a slot freed twice is not handed out twice";
    EXPECT_NE(next, other);

    EXPECT_FALSE(allocator.free(static_cast<std::uint8_t*>(other) + 1)) << "not the start of a slot";
    int foreign = 0;
    EXPECT_FALSE(allocator.free(&foreign));
    EXPECT_TRUE(allocator.free(nullptr));
    EXPECT_TRUE(allocator.free(other));
}

TEST(FObjectAllocator, ElementSizeZeroCountsAsOne)
{
    // Were the size left at zero, both slots would share one address and the one-byte write below
    // would have no room.
    FObjectAllocator allocator(0);
    void* first = allocator.allocate();
    void* second = allocator.allocate();
    EXPECT_NE(first, second);
    static_cast<std::uint8_t*>(first)[0] = 1;
    EXPECT_TRUE(allocator.free(first));
}

TEST(FObjectAllocatorConcurrency, NoSlotIsHandedToTwoThreads)
{
    FObjectAllocator allocator(24);
    EXPECT_TRUE(TestSupport::everyPieceIsExclusive(
        24, [&] { return allocator.allocate(); }, [&](void* slot) { EXPECT_TRUE(allocator.free(slot)); }));
}
