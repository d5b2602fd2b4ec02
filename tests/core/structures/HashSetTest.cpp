/*
 * Checks how HashSet treats equal elements, null and removal, and that a set using UniformHash
 * copes with evenly spaced keys. IPtr elements are hashed and compared through the Tracked value
 * they point to, so a different object with the same value finds the stored one.
 */
#include "core/structures/HashSet.h"

#include "core/containers/UniformHash.h"
#include "tests/core/ReferenceCount.h"
#include "tests/core/structures/Tracked.h"

#include <gtest/gtest.h>

#include <vector>

using Structures::HashSet;
using TestSupport::countOf;
using TestSupport::makeTracked;
using TestSupport::Tracked;

TEST(HashSet, AnEqualElementIsRefusedAndThePresentOneKept)
{
    std::vector<int> destroyed;
    HashSet<IPtr<Tracked>> set;
    auto present = makeTracked(4, &destroyed);
    EXPECT_TRUE(set.add(present));
    {
        auto twin = makeTracked(4, &destroyed);
        EXPECT_FALSE(set.add(twin));
        // A refused element must not be retained, so the local pointer is its only reference.
        EXPECT_EQ(countOf(twin), 1u);
        EXPECT_EQ(set.find(twin)->get(), present.get());
    }
    EXPECT_EQ(destroyed, (std::vector<int> { 4 })) << "the twin went with its last reference";
    EXPECT_EQ(countOf(present), 2u);
    EXPECT_TRUE(set.contains(makeTracked(4)));
    EXPECT_FALSE(set.contains(makeTracked(5)));
    EXPECT_FALSE(set.contains(nullptr));
    EXPECT_TRUE(set.add(nullptr)) << "null is an element like any other";
    EXPECT_TRUE(set.remove(present));
    // The set now holds only the null element, and the local pointer is the last reference to
    // present.
    EXPECT_EQ(countOf(present), 1u);
}

TEST(HashSet, UniformHashOfClusteredKeysFindsThemAll)
{
    // Keys that are multiples of 4096 look like page-aligned addresses.
    HashSet<long, Core::UniformHash<long>> set;
    for (long key = 0; key < 2000; ++key)
        EXPECT_TRUE(set.add(key * 4096));
    for (long key = 0; key < 2000; ++key)
        ASSERT_TRUE(set.contains(key * 4096));
    // 4095 lies between the stored keys 0 and 4096, so only a false match could find it.
    EXPECT_FALSE(set.contains(4095));
    EXPECT_EQ(set.size(), 2000u);
}
