/*
 * Checks a pool that keeps released blocks for reuse up to a maximum and frees those beyond it.
 * keptCount() and the returned addresses show which blocks stayed.
 */
#include "core/memory/MemoryBlockPool.h"

#include "tests/core/ExclusiveUse.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(MemoryBlockPool, KeepsUpToItsMaximumAndReusesTheLastKeptFirst)
{
    MemoryBlockPool pool(2, 32);
    void* first = pool.allocate();
    void* second = pool.allocate();
    void* third = pool.allocate();
    ASSERT_TRUE(first && second && third);
    std::memset(first, 1, 32);
    pool.release(first);
    pool.release(second);
    pool.release(third); // freed: two are kept already
    EXPECT_EQ(pool.keptCount(), 2);
    // Kept blocks come back last in, first out: first and second were kept in that order, so
    // second leaves before first.
    EXPECT_EQ(pool.allocate(), second);
    EXPECT_EQ(pool.allocate(), first);
    EXPECT_EQ(pool.keptCount(), 0);
    void* fresh = pool.allocate();
    EXPECT_NE(fresh, nullptr);
    // The pool is empty again, so first and second fill it, fresh is one too many and null is not
    // counted.
    pool.release(first);
    pool.release(second);
    pool.release(fresh);
    pool.release(nullptr);
    EXPECT_EQ(pool.keptCount(), 2);
}

TEST(MemoryBlockPool, BlocksHoldAtLeastAPointer)
{
    MemoryBlockPool pool(4, 1);
    EXPECT_EQ(pool.blockSize(), std::int32_t(sizeof(void*)));
    void* block = pool.allocate();
    std::memset(block, 0xFF, sizeof(void*));
    pool.release(block);
    EXPECT_EQ(pool.allocate(), block);
    pool.release(block);

    MemoryBlockPool keepsNone(0, 16);
    // With a maximum of 0 the release frees the block at once.
    void* unkept = keepsNone.allocate();
    keepsNone.release(unkept);
    EXPECT_EQ(keepsNone.keptCount(), 0);
}

TEST(MemoryBlockPoolConcurrency, NoBlockIsHandedToTwoThreads)
{
    MemoryBlockPool pool(8, 64);
    EXPECT_TRUE(TestSupport::everyPieceIsExclusive(
        64, [&] { return pool.allocate(); }, [&](void* block) { pool.release(block); }));
}
