/*
 * Checks TreeMap's key order, its add and replace rules and the lifetime of its values. insert
 * leaves an existing value alone while set overwrites it; both return true only for a new key.
 * Walks go in ascending key order, which the tests check for int, FUID and String keys, the last
 * two having comparison rules of their own.
 */
#include "core/structures/TreeMap.h"

#include "core/base/FUID.h"
#include "core/text/String.h"
#include "tests/core/ReferenceCount.h"
#include "tests/core/structures/Tracked.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Structures::TreeMap;
using TestSupport::countOf;
using TestSupport::makeTracked;
using TestSupport::Tracked;
using TestSupport::walk;

TEST(TreeMap, WalksItsPairsInAscendingKeyOrder)
{
    TreeMap<int, std::string> map;
    EXPECT_TRUE(map.insert(3, "c"));
    EXPECT_TRUE(map.insert(1, "a"));
    EXPECT_TRUE(map.insert(2, "b"));
    EXPECT_EQ(walk(map), (std::vector<std::pair<const int, std::string>> { { 1, "a" }, { 2, "b" }, { 3, "c" } }));
}

TEST(TreeMap, SetAddsOrReplacesWhileInsertKeepsTheStoredValue)
{
    TreeMap<int, std::string> map;
    EXPECT_TRUE(map.set(1, "first"));
    // False means that the key was already there, not that the call failed: the value is replaced
    // all the same.
    EXPECT_FALSE(map.set(1, "second"));
    EXPECT_EQ(*map.find(1), "second");
    EXPECT_EQ(map.size(), 1u);

    EXPECT_FALSE(map.insert(1, "third"));
    EXPECT_EQ(*map.find(1), "second");

    EXPECT_EQ(map.find(2), nullptr);
    EXPECT_FALSE(map.contains(2));
    EXPECT_TRUE(map.remove(1));
    EXPECT_FALSE(map.remove(1));
    EXPECT_TRUE(map.isEmpty());
}

TEST(TreeMap, HeldValuesAreReleasedOnceWhenReplacedRemovedOrDestroyed)
{
    std::vector<int> destroyed;
    {
        TreeMap<int, IPtr<Tracked>> map;
        EXPECT_TRUE(map.set(1, makeTracked(10, &destroyed)));
        EXPECT_TRUE(map.set(2, makeTracked(20, &destroyed)));
        EXPECT_TRUE(map.set(3, makeTracked(30, &destroyed)));

        auto replacement = makeTracked(11, &destroyed);
        EXPECT_FALSE(map.set(1, replacement));
        // The map held the only reference to 10, so replacing it destroys it at once, before the
        // map itself ends.
        EXPECT_EQ(destroyed, (std::vector<int> { 10 }));
        EXPECT_EQ(countOf(replacement), 2u) << "the map keeps a copy of the IPtr: one reference";

        EXPECT_TRUE(map.remove(2));
        EXPECT_EQ(destroyed, (std::vector<int> { 10, 20 }));
    }
    // 10 and 20 were logged above. At the end of the block the local replacement pointer goes
    // first, then the map drops the last references to 11 and 30. Their order is left open, so
    // they are counted instead of compared as a sequence.
    EXPECT_EQ(destroyed.size(), 4u);
    EXPECT_EQ(std::count(destroyed.begin(), destroyed.end(), 11), 1);
    EXPECT_EQ(std::count(destroyed.begin(), destroyed.end(), 30), 1);
}

TEST(TreeMap, IdKeysAreOrderedByTheirBytesAsUnsignedValues)
{
    TreeMap<FUID, String> names;
    const FUID high(0x80000000, 0, 0, 0);
    // The first word decides: 0x7FFFFFFF is below 0x80000000 when unsigned, although all the later
    // words of low are larger. Read as signed, high would be negative and come before low.
    const FUID low(0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    const FUID lastByte(0, 0, 0, 0xFF);
    EXPECT_TRUE(names.set(high, String("high")));
    EXPECT_TRUE(names.set(low, String("low")));
    EXPECT_TRUE(names.set(lastByte, String("last byte")));
    // A separately built id with the same four words is the same key, so this replaces the value
    // and returns false.
    EXPECT_FALSE(names.set(FUID(0x80000000, 0, 0, 0), String("high again")));

    const auto order = walk(names, [](const std::pair<const FUID, String>& entry) { return entry.first; });
    // First words 0, 0x7FFFFFFF and 0x80000000 give the ascending order.
    EXPECT_EQ(order, (std::vector<FUID> { lastByte, low, high }));
    EXPECT_EQ(names.find(high)->compare(String("high again")), 0);
}

TEST(TreeMap, TextKeysOrderCaseSensitivelyWhateverTheirWidth)
{
    TreeMap<String, int> map;
    EXPECT_TRUE(map.insert(String("b"), 1));
    EXPECT_TRUE(map.insert(String(u"B"), 2));
    EXPECT_TRUE(map.insert(String("a"), 3));
    EXPECT_FALSE(map.insert(String(u"b"), 4)) << "16-bit \"b\" is the 8-bit \"b\"";
    // Capital B (0x42) sorts before a (0x61) and b (0x62), so the values come as 2, 3, 1. The
    // refused 4 does not appear.
    EXPECT_EQ(walk(map, [](const std::pair<const String, int>& entry) { return entry.second; }),
        (std::vector<int> { 2, 3, 1 }));
}
