/*
 * Checks HashMap's key matching and the lifetime of its values. Lookups return a pointer to the
 * stored value or null, and insert and set return true only when the key was new. Tracked values
 * and their log show that a replaced value goes at once and the rest go with the map.
 */
#include "core/structures/HashMap.h"

#include "core/text/String.h"
#include "tests/core/ReferenceCount.h"
#include "tests/core/structures/Tracked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Structures::HashMap;
using TestSupport::countOf;
using TestSupport::makeTracked;
using TestSupport::Tracked;
using TestSupport::walk;

TEST(HashMap, TextKeysMatchExactlyAcrossWidths)
{
    HashMap<String, IPtr<Tracked>> groups;
    auto group = makeTracked(1);
    EXPECT_TRUE(groups.insert(String("Default Paths"), group));
    EXPECT_EQ(groups.find(String(u"Default Paths"))->get(), group.get());
    EXPECT_EQ(groups.find(String("default paths")), nullptr) << "case-sensitive";
    EXPECT_EQ(groups.find(String("Default Paths ")), nullptr);
    EXPECT_FALSE(groups.insert(String(u"Default Paths"), makeTracked(2)));
    // The refused insert left the first value in place: one reference here and one in the map.
    EXPECT_EQ(countOf(group), 2u);
    EXPECT_TRUE(groups.remove(String("Default Paths")));
    EXPECT_EQ(countOf(group), 1u);
}

TEST(HashMap, ManyKeysAreAllFoundAndEachValueReleasedOnce)
{
    std::vector<int> destroyed;
    {
        HashMap<int, IPtr<Tracked>> map;
        for (int key = 0; key < 1000; ++key)
            EXPECT_TRUE(map.set(key, makeTracked(key, &destroyed)));
        // Replacing returns false and destroys the old 500, which is logged here. The new value is
        // -500 so that it cannot be mistaken in the log for a second release of 500.
        EXPECT_FALSE(map.set(500, makeTracked(-500, &destroyed)));
        EXPECT_EQ(map.size(), 1000u);
        for (int key = 0; key < 1000; ++key)
            ASSERT_NE(map.find(key), nullptr) << key;
        EXPECT_EQ((*map.find(500))->value(), -500);

        auto keys = walk(map, [](const std::pair<const int, IPtr<Tracked>>& entry) { return entry.first; });
        // The walk has no set order. Sorting brings equal keys together, which adjacent_find needs
        // to notice a repeat.
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys.size(), 1000u);
        EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end()) == keys.end()) << "each key walked once";
    }
    std::sort(destroyed.begin(), destroyed.end());
    // 1000 first values plus the one replacement make 1001 entries.
    EXPECT_EQ(destroyed.size(), 1001u);
    EXPECT_TRUE(std::adjacent_find(destroyed.begin(), destroyed.end()) == destroyed.end());
}
