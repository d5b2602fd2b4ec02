/*
 * Exercises THashTable, which places an element in the bucket its hash function names and keeps
 * the order of adding within a bucket. Indices and iterators go through the buckets in ascending
 * order, skipping empty ones, so the tests use hashes whose buckets can be read off the text.
 * Lookup and removal search the element's own bucket. Further cases cover unusual hashes and
 * bucket counts, and the references held on object elements.
 */
#include "core/containers/THashTable.h"
#include "core/base/FObject.h"
#include "core/base/IPtr.h"

#include "tests/core/ContainerChecks.h"
#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using TestSupport::countOf;
using TestSupport::elementsBackwardsOf;
using TestSupport::elementsOf;

namespace {

using Texts = std::vector<std::string>;

// Each text's bucket is its first character's digit: "2y" goes to bucket 2.
std::int32_t leadingDigit(const std::string& text, std::int32_t)
{
    // Ignores the bucket count it is given, so the table itself must bring the digit into range
    // when there are fewer buckets.
    return text.empty() ? 0 : text[0] - '0';
}

// Adds in the given order, which decides the order among texts that share a digit.
THashTable<std::string> tableOf(const Texts& texts, std::int32_t buckets = 10)
{
    THashTable<std::string> table(&leadingDigit, buckets);
    for (const std::string& text : texts)
        EXPECT_TRUE(table.add(text));
    return table;
}

} // namespace

TEST(THashTable, OneBucketKeepsTheOrderOfAdding)
{
    THashTable<std::string> table([](const std::string&, std::int32_t) { return 3; }, 10);
    for (const char* text : { "c", "a", "b", "a" })
        EXPECT_TRUE(table.add(text));
    EXPECT_EQ(elementsOf(table), (Texts { "c", "a", "b", "a" }));
    EXPECT_EQ(elementsBackwardsOf(table), (Texts { "a", "b", "a", "c" }));
    EXPECT_EQ(table.count(), 4);
    // Capacity is the number of buckets and not a limit on elements.
    EXPECT_EQ(table.capacity(), 10);
}

TEST(THashTable, LookupsAnswerTheStoredElementOrTheEmptyElement)
{
    THashTable<std::string> table([](const std::string&, std::int32_t) { return 6; }, 10);
    for (const char* text : { "x", "y", "x" })
        EXPECT_TRUE(table.add(text));
    TestSupport::expectLookupsOfXYX(table);
}

TEST(THashTable, IndicesCountInIterationOrder)
{
    // Buckets 0, 2 and 7 are used. "2y" was added before "2z", so it also comes first within
    // bucket 2.
    THashTable<std::string> table = tableOf({ "2y", "0x", "2z", "7w" });
    EXPECT_EQ(elementsOf(table), (Texts { "0x", "2y", "2z", "7w" }));
    EXPECT_EQ(table.at(1), "2y");
    EXPECT_EQ(table.at(3), "7w");
    EXPECT_EQ(&table.at(4), &table.emptyElement());
    EXPECT_EQ(&table.at(-1), &table.emptyElement());

    // Index 2 is the second element of bucket 2, so the removal has to count across buckets and
    // then unlink inside one.
    EXPECT_TRUE(table.removeAt(2));
    EXPECT_EQ(elementsOf(table), (Texts { "0x", "2y", "7w" }));
    EXPECT_FALSE(table.removeAt(3));
    EXPECT_FALSE(table.removeAt(-1));
    EXPECT_EQ(table.count(), 3);
}

TEST(THashTable, RemoveTakesTheFirstEqualElementOfItsBucket)
{
    THashTable<std::string> table = tableOf({ "1a", "1b", "1a", "4c" });
    EXPECT_TRUE(table.remove("1a"));
    EXPECT_EQ(elementsOf(table), (Texts { "1b", "1a", "4c" }));
    // Bucket 5 is empty, so the search ends without a match and nothing is removed.
    EXPECT_FALSE(table.remove("5q"));
    // The remaining "1a" now follows "1b" at index 1; matching addresses show that lookup returns
    // the stored element and not a copy.
    EXPECT_EQ(&table.lookup("1a"), &table.at(1));
    EXPECT_TRUE(table.contains("4c"));
    EXPECT_FALSE(table.contains("4d"));
    EXPECT_EQ(table.countEqual("1a"), 1);

    EXPECT_EQ(table.removeAll(), 3);
    EXPECT_TRUE(table.isEmpty());
    EXPECT_EQ(table.capacity(), 10) << "the buckets stay";
    EXPECT_TRUE(table.add("9z"));
    EXPECT_EQ(elementsOf(table), (Texts { "9z" }));
}

TEST(THashTable, IteratorCrossesEmptyBucketsBothWays)
{
    THashTable<std::string> table = tableOf({ "1a", "1b", "5c", "8d" });
    auto iterator = table.newIterator();
    iterator->last();
    EXPECT_EQ(iterator->previous(), "8d");
    EXPECT_EQ(iterator->previous(), "5c");
    // Two steps back from "8d" crossed the empty buckets 7, 6 and 4 to 2, and landed on the last
    // element of bucket 1, not its first.
    EXPECT_EQ(iterator->current(), "1b");
    // Turning round neither skips nor repeats: next returns the current "1b" and then moves on to
    // bucket 5.
    EXPECT_EQ(iterator->next(), "1b");
    EXPECT_EQ(iterator->current(), "5c");
    iterator->first();
    EXPECT_EQ(iterator->previous(), "1a");
    EXPECT_TRUE(iterator->done());
    // Having run off the front, the iterator does not re-enter the table through next; first or
    // last is needed.
    EXPECT_EQ(&iterator->next(), &table.emptyElement());
    EXPECT_EQ(&iterator->current(), &table.emptyElement());

    THashTable<std::string> empty = tableOf({});
    auto nothing = empty.newIterator();
    EXPECT_TRUE(nothing->done());
    nothing->last();
    EXPECT_TRUE(nothing->done());
}

TEST(THashTable, HashOutsideTheBucketsIsTakenModuloTheBucketCount)
{
    // In C++ -1 % 10 is -1, so a plain remainder is not a valid bucket; it must be brought to 9.
    // The largest 32-bit value gives 7 and 13 gives 3.
    const std::map<std::string, std::int32_t> hashes { { "minus", -1 }, { "big", 13 }, { "huge", 2147483647 } };
    // The lambda captures the map by reference, so the map is declared first and outlives the
    // table. An unlisted text would make at throw.
    THashTable<std::string> table([&](const std::string& text, std::int32_t) { return hashes.at(text); }, 10);
    for (const auto& [text, hash] : hashes)
        EXPECT_TRUE(table.add(text));
    // buckets 3 (13), 7 (2147483647), 9 (-1)
    EXPECT_EQ(elementsOf(table), (Texts { "big", "huge", "minus" }));
    // Finding and removing must reduce the hash just as add did, or they would search another
    // bucket.
    for (const auto& [text, hash] : hashes) {
        EXPECT_TRUE(table.contains(text)) << text;
        EXPECT_TRUE(table.remove(text)) << text;
    }
    EXPECT_TRUE(table.isEmpty());
}

TEST(THashTable, TableWithoutHashFunctionStoresNothing)
{
    THashTable<std::string> table(nullptr, 10);
    EXPECT_FALSE(table.add("a"));
    EXPECT_EQ(table.count(), 0);
    // Removal and lookup must also cope with the absent function and not try to call it.
    EXPECT_FALSE(table.remove("a"));
    EXPECT_FALSE(table.contains("a"));
    EXPECT_EQ(&table.lookup("a"), &table.emptyElement());
}

TEST(THashTable, HasAtLeastOneBucket)
{
    for (std::int32_t buckets : { 0, -5 }) {
        // Any hash modulo 1 is 0, so both texts share the single bucket and keep the order of
        // adding, despite their digits 3 and 1.
        THashTable<std::string> table = tableOf({ "3a", "1b" }, buckets);
        EXPECT_EQ(table.capacity(), 1);
        EXPECT_EQ(elementsOf(table), (Texts { "3a", "1b" }));
        EXPECT_TRUE(table.contains("1b"));
    }
}

TEST(THashTable, NewContainerHasTheSameHashAndTenBuckets)
{
    THashTable<std::string> table = tableOf({ "1a" }, 50);
    auto fresh = table.newContainer();
    // The bucket count of 50 is not taken over, only the hash function.
    EXPECT_EQ(fresh->capacity(), 10);
    EXPECT_TRUE(fresh->isEmpty());
    EXPECT_TRUE(fresh->add("7b"));
    EXPECT_TRUE(fresh->add("2c"));
    EXPECT_EQ(elementsOf(*fresh), (Texts { "2c", "7b" })) << "placed by the same hash";
}

TEST(THashTable, ObjectElementsAreReleasedWhenRemovedAndWithTheTable)
{
    auto object = makeObject<FObject>();
    {
        THashTable<IPtr<FObject>> table([](const IPtr<FObject>&, std::int32_t) { return 1; }, 4);
        EXPECT_TRUE(table.add(object));
        EXPECT_TRUE(table.add(object));
        // The same object may be stored twice, and each entry holds its own reference besides the
        // local one.
        EXPECT_EQ(countOf(object), 3u);
        EXPECT_TRUE(table.removeAt(0));
        EXPECT_EQ(countOf(object), 2u);
        EXPECT_TRUE(table.add(object));
        EXPECT_EQ(table.removeAll(), 2);
        EXPECT_EQ(countOf(object), 1u);
        // This entry is left in place so that the table's destructor has something to release.
        EXPECT_TRUE(table.add(object));
    }
    EXPECT_EQ(countOf(object), 1u);
}
