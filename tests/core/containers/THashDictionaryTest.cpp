/*
 * Checks a dictionary that picks a bucket by hashing the key and then compares keys within it, so
 * values affect neither step. Iteration and indices follow bucket order, which the length-based
 * hash makes predictable.
 */
#include "core/containers/THashDictionary.h"

#include "tests/core/ContainerChecks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives keys of equal length the same bucket, so order and collisions can be worked out by hand.
std::int32_t lengthHash(const std::string& key, std::int32_t bucketCount)
{
    return static_cast<std::int32_t>(key.size()) % bucketCount;
}

} // namespace

TEST(THashDictionary, PlacesAndFindsByKeyAlone)
{
    THashDictionary<std::string, int> dictionary(&lengthHash, 5);
    // With 5 buckets the lengths 3, 1 and 2 are the bucket numbers, so iteration gives a, bb, ccc
    // whatever the order of adding.
    EXPECT_TRUE(dictionary.add({ "ccc", 3 }));
    EXPECT_TRUE(dictionary.add({ "a", 1 }));
    EXPECT_TRUE(dictionary.add({ "bb", 2 }));
    EXPECT_EQ(dictionary.at(0).key, "a") << "bucket 1 first";
    EXPECT_EQ(dictionary.at(2).key, "ccc");

    EXPECT_EQ(dictionary.lookupKey("bb").value, 2);
    EXPECT_EQ(dictionary.lookup({ "ccc", -1 }).value, 3);
    EXPECT_EQ(&dictionary.lookupKey("dd"), &dictionary.emptyElement());
    EXPECT_TRUE(dictionary.remove({ "a", 0 }));
    EXPECT_FALSE(dictionary.contains({ "a", 0 }));
    EXPECT_EQ(dictionary.count(), 2);
}

TEST(THashDictionary, NewContainerIsADictionaryWithTheSameKeyHash)
{
    THashDictionary<std::string, int> dictionary(&lengthHash, 3);
    auto fresh = dictionary.newContainer();
    using Dictionary = THashDictionary<std::string, int>;
    auto* freshDictionary = dynamic_cast<Dictionary*>(fresh.get());
    ASSERT_NE(freshDictionary, nullptr);
    EXPECT_EQ(fresh->capacity(), 10);
    // Nine characters go to bucket 9 of the default 10. With the original's 3 buckets it would be
    // bucket 0.
    EXPECT_TRUE(fresh->add({ "nine char", 9 }));
    EXPECT_TRUE(fresh->add({ "four", 4 }));
    EXPECT_EQ(fresh->at(0).value, 4) << "bucket 4 before bucket 9";
    EXPECT_EQ(freshDictionary->lookupKey("nine char").value, 9);
}

TEST(THashDictionary, WithoutKeyHashStoresNothing)
{
    THashDictionary<std::string, int> dictionary(nullptr, 5);
    // Without a hash there is no bucket to choose, so add refuses and the count stays zero.
    EXPECT_FALSE(dictionary.add({ "a", 1 }));
    EXPECT_TRUE(dictionary.isEmpty());
}
