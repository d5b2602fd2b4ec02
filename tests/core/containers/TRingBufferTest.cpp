/*
 * Checks the capacity, order and item lifetime of TRingBuffer. Items go in with put until it
 * refuses and come out with take, which gives an empty result once nothing is left. One slot stays
 * unused, so a ring of n slots is full at n - 1 items.
 */
#include "core/containers/TRingBuffer.h"
#include "core/base/FObject.h"
#include "core/base/IPtr.h"

#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

using TestSupport::countOf;

TEST(TRingBuffer, RingOfNSlotsHoldsNMinusOneItems)
{
    for (std::int32_t capacity : { 0, 1, 2, 5 }) {
        TRingBuffer<int> ring(capacity);
        int stored = 0;
        // Only a refused put ends the loop, so stored is the real limit: 4 for five slots, and 0
        // for both one slot and none.
        while (ring.put(stored))
            ++stored;
        EXPECT_EQ(stored, capacity > 0 ? capacity - 1 : 0) << capacity;
        EXPECT_TRUE(ring.isFull()) << capacity;
        EXPECT_EQ(ring.count(), stored) << capacity;
        EXPECT_EQ(ring.capacity(), capacity) << capacity;
    }
    TRingBuffer<int> negative(-3);
    EXPECT_EQ(negative.capacity(), 0);
    EXPECT_FALSE(negative.put(1));
    EXPECT_FALSE(negative.take());
}

TEST(TRingBuffer, TakesInTheOrderPutAcrossTheWrap)
{
    TRingBuffer<int> ring(4);
    int next = 0;
    int expected = 0;
    for (int round = 0; round < 5; ++round) { // the indices pass the end of the slots several times
        while (ring.put(next))
            ++next;
        // Each round fills up to 3 items and takes 2, leaving 1. Five rounds put 11 items and take
        // 10, so the last one is taken after the loop.
        EXPECT_EQ(ring.count(), 3);
        for (int i = 0; i < 2; ++i) {
            auto item = ring.take();
            ASSERT_TRUE(item);
            EXPECT_EQ(*item, expected++);
        }
        EXPECT_EQ(ring.count(), 1);
    }
    ASSERT_EQ(ring.take(), expected++);
    EXPECT_TRUE(ring.isEmpty());
    EXPECT_FALSE(ring.take());
    EXPECT_FALSE(ring.isFull());
}

TEST(TRingBuffer, ObjectItemsAreReleasedWhenTakenAndWithTheRing)
{
    auto object = makeObject<FObject>();
    {
        TRingBuffer<IPtr<FObject>> ring(3);
        EXPECT_TRUE(ring.put(object));
        EXPECT_TRUE(ring.put(object));
        EXPECT_FALSE(ring.put(object));
        // One reference belongs to the local pointer and one to each of the two filled slots; the
        // refused put must not keep another.
        EXPECT_EQ(countOf(object), 3u);
        {
            auto taken = ring.take();
            EXPECT_EQ(countOf(object), 3u) << "the reference moves to the caller";
        }
        EXPECT_EQ(countOf(object), 2u);
    }
    EXPECT_EQ(countOf(object), 1u);
}
