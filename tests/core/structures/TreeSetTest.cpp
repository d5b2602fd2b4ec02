/*
 * Checks TreeSet under two orderings. By default IPtr elements are ordered by the value of their
 * objects, so equal objects count as one element; with Core::IsLessInstance the pointers
 * themselves are ordered, so equal objects stay apart. Reference counts show which of two equal
 * objects the set really holds.
 */
#include "core/structures/TreeSet.h"

#include "core/containers/IsLessInstance.h"
#include "tests/core/ReferenceCount.h"
#include "tests/core/structures/Tracked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using Structures::TreeSet;
using TestSupport::countOf;
using TestSupport::makeTracked;
using TestSupport::Tracked;
using TestSupport::walk;

TEST(TreeSet, ValueOrderKeepsOneOfEqualObjects)
{
    std::vector<int> destroyed;
    TreeSet<IPtr<Tracked>> set;
    auto present = makeTracked(2, &destroyed);
    EXPECT_TRUE(set.add(makeTracked(3, &destroyed)));
    EXPECT_TRUE(set.add(present));
    EXPECT_TRUE(set.add(makeTracked(1, &destroyed)));
    auto twin = makeTracked(2, &destroyed);
    EXPECT_FALSE(set.add(twin));
    EXPECT_EQ(set.find(twin)->get(), present.get()) << "the present element stays";
    EXPECT_EQ(countOf(twin), 1u) << "the refused one is not held";
    EXPECT_EQ(walk(set, [](const IPtr<Tracked>& element) { return element->value(); }), (std::vector<int> { 1, 2, 3 }));

    EXPECT_TRUE(set.remove(twin)) << "removal by value";
    // The set dropped its reference to present, although it was asked with twin; only the local
    // pointer is left.
    EXPECT_EQ(countOf(present), 1u);
    set.removeAll();
    std::sort(destroyed.begin(), destroyed.end()); // a tree gives its nodes up in no set order
    // Only the set held 1 and 3. Both objects with value 2 are still held by present and twin, so
    // no 2 is logged yet.
    EXPECT_EQ(destroyed, (std::vector<int> { 1, 3 }));
}

TEST(TreeSet, IdentityOrderKeepsEqualObjectsApartInAddressOrder)
{
    std::vector<IPtr<Tracked>> objects;
    for (int i = 0; i < 4; ++i)
        objects.push_back(makeTracked(7));
    // All four objects have the value 7, so under the default order three of them would be
    // refused.
    TreeSet<IPtr<Tracked>, Core::IsLessInstance<IPtr<Tracked>>> set;
    for (const auto& object : objects)
        EXPECT_TRUE(set.add(object));
    EXPECT_FALSE(set.add(objects[2])) << "the same object again";
    EXPECT_EQ(set.size(), 4u);

    std::vector<Tracked*> expected;
    for (const auto& object : objects)
        expected.push_back(object.get());
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise.
    std::sort(expected.begin(), expected.end(), std::less<Tracked*>());
    EXPECT_EQ(walk(set, [](const IPtr<Tracked>& element) { return element.get(); }), expected);
}
