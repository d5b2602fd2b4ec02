/*
 * Exercises IDSet, which hands out integer IDs backed by the bits of a set: an ID is the first ID
 * plus its bit index. getNewID takes the lowest clear bit and grows the set by a fixed step when
 * none is left, and freeID makes an ID available again.
 */
#include "core/containers/IDSet.h"

#include <gtest/gtest.h>

TEST(IDSet, HandsOutTheLowestFreeID)
{
    IDSet ids(1000, 128);
    EXPECT_EQ(ids.bitCount(), 128u);
    EXPECT_EQ(ids.getNewID(), 1000);
    EXPECT_EQ(ids.getNewID(), 1001);
    EXPECT_EQ(ids.getNewID(), 1002);
    ids.freeID(1000);
    EXPECT_EQ(ids.getNewID(), 1000);
    ids.freeID(1001);
    ids.freeID(1002);
    EXPECT_EQ(ids.getNewID(), 1001);
}

TEST(IDSet, GrowsByItsStepWhenEveryIDIsInUse)
{
    IDSet ids(1000, 128);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(ids.getNewID(), 1000 + i);
    EXPECT_EQ(ids.getNewID(), 1128);
    EXPECT_EQ(ids.bitCount(), 256u);
    // A freed ID is reused before the grown part continues at 1129.
    ids.freeID(1005);
    EXPECT_EQ(ids.getNewID(), 1005);
    EXPECT_EQ(ids.getNewID(), 1129);
}

TEST(IDSet, FreeingOutsideTheSet)
{
    IDSet ids(10, 4);
    ids.freeID(9);
    ids.freeID(-5);
    EXPECT_EQ(ids.bitCount(), 4u) << "IDs below the first are ignored";
    // ID 30 is bit 30 - 10 = 20, which needs a count of 21.
    ids.freeID(30);
    EXPECT_EQ(ids.bitCount(), 21u) << "an ID beyond the set grows it";
    EXPECT_EQ(ids.getNewID(), 10);

    IDSet emptied(1, 8);
    ASSERT_TRUE(emptied.setBitCount(0));
    EXPECT_EQ(emptied.getNewID(), 1);
    EXPECT_EQ(emptied.bitCount(), 8u) << "an empty set first grows by the step";
}

TEST(IDSet, AStepBelowOneCountsAsOne)
{
    // With a step of zero the set could never grow to supply an ID.
    for (std::int32_t step : { 0, -3 }) {
        IDSet ids(0, step);
        EXPECT_EQ(ids.growthStep(), 1) << step;
        EXPECT_EQ(ids.getNewID(), 0) << step;
        EXPECT_EQ(ids.getNewID(), 1) << step;
        EXPECT_EQ(ids.getNewID(), 2) << step;
        EXPECT_EQ(ids.bitCount(), 3u) << step;
    }
}
