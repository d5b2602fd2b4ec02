/*
 * Checks an allocator that hands out elements of one size carved from chunks, judging it by the
 * addresses it returns and by chunkCount(). The single-threaded tests expect exact addresses, so
 * the order of their allocate() and free() calls matters. The concurrency test only asks that no
 * element is held by two threads at once.
 */
#include "core/memory/FFixedSizeAllocator.h"

#include "tests/core/ExclusiveUse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Turns a pointer into an integer, because subtracting pointers that don't belong to one array is
// undefined.
std::uintptr_t addressOf(const void* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

} // namespace

TEST(FFixedSizeAllocator, CarvesChunksInAddressOrderAndReusesFreedElements)
{
    FFixedSizeAllocator allocator(3, 24);
    EXPECT_EQ(allocator.chunkCount(), 0u);
    void* a = allocator.allocate();
    void* b = allocator.allocate();
    void* c = allocator.allocate();
    EXPECT_EQ(allocator.chunkCount(), 1u);
    EXPECT_EQ(addressOf(b), addressOf(a) + 24);
    EXPECT_EQ(addressOf(c), addressOf(b) + 24);

    void* d = allocator.allocate();
    EXPECT_EQ(allocator.chunkCount(), 2u) << "the first chunk is used up";
    // Freed elements come back last in, first out: b goes in before a, so a is handed out first,
    // then b, and no third chunk is needed.
    allocator.free(b);
    allocator.free(a);
    EXPECT_EQ(allocator.allocate(), a) << "the last freed first";
    EXPECT_EQ(allocator.allocate(), b);
    allocator.free(nullptr);
    allocator.free(d);
    EXPECT_EQ(allocator.allocate(), d);
    EXPECT_EQ(allocator.chunkCount(), 2u);
    // Elements still in use go with their chunks when the allocator is destroyed.
}

TEST(FFixedSizeAllocator, ElementsHoldAtLeastAnAlignedPointer)
{
    struct Case {
        std::int32_t asked;
        std::size_t used;
    };
    // Sizes are rounded up to a multiple of the pointer size and to one pointer at least: 9
    // becomes 16 and 0 becomes 8. The numbers assume 8-byte pointers.
    for (const Case& c : { Case { 1, 8 }, Case { 9, 16 }, Case { 16, 16 }, Case { 0, 8 } }) {
        FFixedSizeAllocator allocator(4, c.asked);
        EXPECT_EQ(allocator.elementSize(), c.used) << c.asked;
        void* first = allocator.allocate();
        void* second = allocator.allocate();
        EXPECT_EQ(addressOf(first) % alignof(void*), 0u);
        std::memset(first, 0xFF, allocator.elementSize());
        std::memset(second, 0xFF, allocator.elementSize());
        allocator.free(first);
        allocator.free(second);
    }
    FFixedSizeAllocator noElements(0, 8);
    EXPECT_NE(noElements.allocate(), nullptr) << "at least one element per chunk";
}

TEST(FFixedSizeAllocatorConcurrency, NoElementIsHandedToTwoThreads)
{
    FFixedSizeAllocator allocator(16, 40);
    EXPECT_TRUE(TestSupport::everyPieceIsExclusive(
        40, [&] { return allocator.allocate(); }, [&](void* element) { allocator.free(element); }));
}
