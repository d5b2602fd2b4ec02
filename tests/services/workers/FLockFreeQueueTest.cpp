/*
 * Tests a fixed-size pointer queue for one producer and one consumer: its capacity, its order,
 * draining through a callback, and a long run across two threads. Small integers cast to pointers
 * serve as items, so nothing has to be allocated. Zero becomes a null item, which pop also returns
 * when the queue is empty.
 */
#include "services/workers/FLockFreeQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

void* item(std::uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

std::uintptr_t valueOf(void* item)
{
    return reinterpret_cast<std::uintptr_t>(item);
}

// The callback is a plain function and can capture nothing, so it records here. The tests share
// this vector and must clear it before use.
std::vector<std::uintptr_t> drained;

void recordDrained(void* drainedItem, void** items)
{
    EXPECT_NE(items, nullptr);
    drained.push_back(valueOf(drainedItem));
}

} // namespace

TEST(FLockFreeQueue, HoldsOneItemLessThanItsCapacityWhereverTheIndicesStand)
{
    // Rounds of push and pop before the test move both indices on, wrapping them at the capacity.
    for (int turnedOver = 0; turnedOver < 9; ++turnedOver) {
        SCOPED_TRACE(turnedOver);
        // With a capacity of 4, the 0 to 8 earlier rounds make the test start at each slot at
        // least twice.
        FLockFreeQueue queue(4, nullptr);
        for (int i = 0; i < turnedOver; ++i) {
            ASSERT_TRUE(queue.push(item(100)));
            ASSERT_EQ(valueOf(queue.pop()), 100u);
        }
        EXPECT_TRUE(queue.push(item(1)));
        EXPECT_TRUE(queue.push(item(2)));
        EXPECT_TRUE(queue.push(item(3)));
        EXPECT_FALSE(queue.push(item(4)));
        EXPECT_EQ(valueOf(queue.peek()), 1u);
        EXPECT_EQ(valueOf(queue.pop()), 1u);
        // The pop freed a slot, so the item refused before now fits, and it comes out last.
        EXPECT_TRUE(queue.push(item(4)));
        EXPECT_EQ(valueOf(queue.pop()), 2u);
        EXPECT_EQ(valueOf(queue.pop()), 3u);
        EXPECT_EQ(valueOf(queue.pop()), 4u);
        EXPECT_EQ(queue.pop(), nullptr);
        EXPECT_EQ(queue.peek(), nullptr);
    }
}

TEST(FLockFreeQueue, WithoutSlotsTakesNothing)
{
    // A capacity of 1 holds nothing either, because one slot has to stay free.
    for (const std::int32_t capacity : { -1, 0, 1 }) {
        FLockFreeQueue queue(capacity, nullptr);
        EXPECT_FALSE(queue.push(item(1))) << capacity;
        EXPECT_EQ(queue.pop(), nullptr) << capacity;
    }
}

TEST(FLockFreeQueue, DrainStopsAtANullItemAndLeavesTheRestQueued)
{
    drained.clear();
    FLockFreeQueue queue(8, &recordDrained);
    // The null is accepted like any other item. Draining takes it out and stops there, so 3 is
    // next in line.
    for (const std::uintptr_t value : { 1u, 2u, 0u, 3u, 4u })
        ASSERT_TRUE(queue.push(item(value)));
    queue.drain();
    EXPECT_EQ(drained, (std::vector<std::uintptr_t> { 1, 2 }));
    EXPECT_EQ(valueOf(queue.peek()), 3u);
}

TEST(FLockFreeQueue, DestructionDrainsThroughTheCallback)
{
    drained.clear();
    {
        // The inner scope destroys the queue before the check. The callback sees only 8, since 7
        // was already popped.
        FLockFreeQueue queue(8, &recordDrained);
        ASSERT_TRUE(queue.push(item(7)));
        ASSERT_TRUE(queue.push(item(8)));
        ASSERT_EQ(valueOf(queue.pop()), 7u);
    }
    EXPECT_EQ(drained, (std::vector<std::uintptr_t> { 8 }));
}

TEST(FLockFreeQueueConcurrency, AMillionItemsPassInOrderFromOneProducerToOneConsumer)
{
    constexpr std::uintptr_t kItems = 1'000'000;
    FLockFreeQueue queue(64, nullptr);
    // The deadline ends both loops if an item gets lost; without it the consumer would wait
    // forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    auto beforeDeadline = [deadline] { return std::chrono::steady_clock::now() < deadline; };

    std::thread producer([&] {
        // Values start at 1 because 0 would look like an empty queue. The value moves on only
        // after a successful push, so a refused item is tried again.
        for (std::uintptr_t value = 1; value <= kItems && beforeDeadline();) {
            if (queue.push(item(value)))
                ++value;
            else
                std::this_thread::yield();
        }
    });
    std::uintptr_t expected = 1;
    bool inOrder = true;
    while (expected <= kItems && beforeDeadline()) {
        if (void* taken = queue.pop()) {
            // One item out of order keeps this false for the rest of the run, while the count goes
            // on so that the loop can end.
            inOrder = inOrder && valueOf(taken) == expected;
            ++expected;
        } else {
            std::this_thread::yield();
        }
    }
    // The join comes before the checks: the thread uses the queue by reference, and destroying a
    // thread that is still joinable ends the program.
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, kItems + 1) << "the run did not finish in time";
    EXPECT_EQ(queue.pop(), nullptr);
}
