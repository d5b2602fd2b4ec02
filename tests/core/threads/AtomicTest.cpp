/*
 * Pins down whether each atomic helper answers the value before or after its change, then shows
 * that updates of plain 32-bit integers from many threads are not lost.
 */
#include "core/threads/Atomic.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

TEST(Atomic, OperationsAnswerTheDocumentedValue)
{
    std::int32_t value = 5;
    // Increment, decrement and fetch-add answer the old value, atomicAdd the new one: 6 + 3
    // answers 9, and fetch-add of -4 then answers 9 while leaving 5.
    EXPECT_EQ(atomicIncrement(&value), 5);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(atomicAdd(&value, 3), 9);
    EXPECT_EQ(atomicFetchAdd(&value, -4), 9);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(atomicDecrement(&value), 5);
    EXPECT_EQ(value, 4);

    EXPECT_FALSE(atomicCompareAndSwap(&value, 3, 10));
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(atomicCompareAndSwap(&value, 4, 10));
    EXPECT_EQ(value, 10);

    std::int32_t edge = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(atomicAdd(&edge, 1), std::numeric_limits<std::int32_t>::min()) << "wraps, no overflow";

    int a = 0, b = 0;
    int* pointer = &a;
    // The pointer holds &a, not the expected &b, so the swap must not write.
    EXPECT_FALSE(atomicCompareAndSwapPointer(&pointer, &b, &b));
    EXPECT_EQ(pointer, &a);
    EXPECT_TRUE(atomicCompareAndSwapPointer(&pointer, &a, &b));
    EXPECT_EQ(pointer, &b);
}

TEST(AtomicConcurrency, IncrementsAndSwapsFromManyThreadsAreNotLost)
{
    std::int32_t counter = 0;
    std::int32_t claimed = 0;
    std::int32_t winners = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                atomicIncrement(&counter);
                atomicFetchAdd(&counter, 2);
                atomicDecrement(&counter);
            }
            // Only one thread can find 0 here; the other seven find 1 and do not count themselves
            // as winners.
            if (atomicCompareAndSwap(&claimed, 0, 1))
                atomicIncrement(&winners);
        });
    for (auto& thread : threads)
        thread.join();
    // Each round adds 1 + 2 - 1 = 2, so the total is 160000.
    EXPECT_EQ(counter, 8 * 10000 * 2);
    EXPECT_EQ(winners, 1);
}
