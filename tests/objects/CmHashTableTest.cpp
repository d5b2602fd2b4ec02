/*
 * Checks a hash table whose elements sit in buckets chosen by a hash function that can be
 * replaced. It covers when the table grows, how bucket counts and hashes are kept in range, the
 * order of iteration, and how removal and copying treat references and settings. The iterators
 * walk the buckets in turn, so the tests compare a full walk with the elements added.
 */
#include "objects/CmHashTable.h"

#include "tests/core/ReferenceCount.h"
#include "tests/objects/ObjectRows.h"

#include <gtest/gtest.h>

#include <set>

using namespace TestSupport;

namespace {

// Ignores its arguments and answers a value that is -9 when read as a signed 32-bit number, so a
// bucket index taken from it without an unsigned reduction falls outside the table.
std::uint32_t hugeHash(const CmObject*, std::uint32_t)
{
    return 0xFFFFFFF7u;
}

std::multiset<CmObject*> walked(const CmHashTable& table)
{
    std::multiset<CmObject*> seen;
    const auto iterator = table.newIterator();
    while (!iterator->done())
        seen.insert(iterator->next());
    return seen;
}

TEST(CmHashTable, GrowthRehashesTenfoldOnTheAddThatFindsTwiceAsManyElementsAsBuckets)
{
    CmHashTable table(10);
    table.setGrowth(true);
    std::vector<IPtr<Number>> held;
    for (int key = 0; key < 20; ++key)
        held.push_back(newNumber(key * 7));
    addEach(table, held);
    EXPECT_EQ(table.size(), 10);
    // The first 20 adds find at most 19 elements in 10 buckets. This one finds 20, twice the
    // buckets, so the table goes to 100 buckets.
    held.push_back(newNumber(1000));
    ASSERT_TRUE(table.add(held.back()));
    EXPECT_EQ(table.size(), 100);
    EXPECT_EQ(table.count(), 21);
    for (const auto& number : held) {
        EXPECT_EQ(table.find(newNumber(number->key())), number.get());
        EXPECT_TRUE(table.containsInstance(number));
    }
}

TEST(CmHashTable, WithoutGrowthTheBucketCountStays)
{
    CmHashTable table(3);
    std::vector<IPtr<Number>> held;
    for (int key = 0; key < 50; ++key)
        held.push_back(newNumber(key));
    addEach(table, held);
    EXPECT_EQ(table.size(), 3);
    EXPECT_EQ(table.count(), 50);
}

TEST(CmHashTable, ThereIsAlwaysABucketAndEveryHashIsReduced)
{
    for (std::int32_t asked : { 0, -4 }) {
        CmHashTable table(asked);
        EXPECT_EQ(table.size(), 1);
        const auto number = newNumber(3);
        ASSERT_TRUE(table.add(number));
        EXPECT_EQ(table.find(number), number.get());
    }
    CmHashTable hashed(7);
    hashed.setHashFunction(&hugeHash);
    const auto held = numbers({ 1, 2 });
    addEach(hashed, held);
    EXPECT_TRUE(hashed.contains(held[1]));
    CmHashTable rehashed(10);
    addEach(rehashed, held);
    ASSERT_TRUE(rehashed.rehash(0));
    EXPECT_EQ(rehashed.size(), 1);
    EXPECT_EQ(walked(rehashed), (std::multiset<CmObject*> { held[0].get(), held[1].get() }));
}

TEST(CmHashTable, IterationVisitsEveryElementOnceBothWays)
{
    CmHashTable table(4);
    // With four buckets, 1, 5 and 9 share one, the two 2s another and 7 a third, which leaves one
    // empty that the walks must pass over.
    const auto held = numbers({ 1, 5, 9, 2, 2, 7 });
    addEach(table, held);
    std::multiset<CmObject*> expected;
    for (const auto& number : held)
        expected.insert(number.get());
    EXPECT_EQ(walked(table), expected);
    // Bucket order, each bucket in the order of adding.
    EXPECT_EQ(rowOf(table), "1.0 5.1 9.2 2.3 2.4 7.5");
    std::multiset<CmObject*> backwards;
    const auto iterator = table.newIterator();
    for (iterator->last(); !iterator->done();)
        backwards.insert(iterator->previous());
    EXPECT_EQ(backwards, expected);
    CmHashTable empty(5);
    EXPECT_TRUE(empty.newIterator()->done());
}

TEST(CmHashTable, RemovalsLowerTheCountAndReleasePerMode)
{
    CmHashTable table(4);
    table.setOwnership(Ownership::Share);
    const auto held = numbers({ 1, 5, 9, 2 });
    addEach(table, held);
    EXPECT_EQ(countOf(held[1]), 2u);
    const auto iterator = table.newIterator();
    iterator->advance(1);
    ASSERT_TRUE(table.removeAt(*iterator));
    EXPECT_EQ(countOf(held[1]), 1u);
    EXPECT_EQ(iterator->current(), held[2].get());
    // The iterator took out 5 and stands on 9. Index 0 now removes 1 and the equal number removes
    // 2, which leaves 9 as the one element.
    EXPECT_TRUE(table.removeAt(0));
    EXPECT_TRUE(table.remove(newNumber(2)));
    EXPECT_FALSE(table.remove(newNumber(2)));
    EXPECT_EQ(table.count(), 1);
    table.removeAll();
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.size(), 4);
    for (const auto& number : held)
        EXPECT_EQ(countOf(number), 1u);
}

TEST(CmHashTable, CopiesKeepBucketsGrowthAndHashFunction)
{
    CmHashTable table(6);
    table.setGrowth(true);
    table.setHashFunction(&hugeHash);
    const auto held = numbers({ 4, 8 });
    addEach(table, held);
    CmHashTable copy(table);
    EXPECT_EQ(copy.size(), 6);
    EXPECT_TRUE(copy.getGrowth());
    EXPECT_EQ(copy.count(), 2);
    // The cast picks the constructor for a general container: the new table gets two buckets for
    // its two elements, not the six of the source.
    CmHashTable fromArray(static_cast<const CmContainer&>(table));
    EXPECT_EQ(fromArray.size(), 2);
    EXPECT_TRUE(fromArray.contains(held[0]));
}

} // namespace
