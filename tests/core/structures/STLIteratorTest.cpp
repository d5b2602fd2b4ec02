/*
 * Runs the same iterator checks over six container types through a typed test suite. The Kind
 * specializations hide the differences between lists, sets and maps: how a value is added, how an
 * element gives back its int key, and which order the walk must follow. The tests then use only
 * Kind, the Core::ITIterable interface and begin, so a new container needs a Kind specialization
 * and an entry in Kinds.
 */
#include "core/structures/ArrayList.h"
#include "core/structures/HashMap.h"
#include "core/structures/HashSet.h"
#include "core/structures/LinkedList.h"
#include "core/structures/TreeMap.h"
#include "core/structures/TreeSet.h"

#include "tests/core/structures/Tracked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using TestSupport::walk;

namespace {

// How each kind is filled with 3, 1, 2 and in which order its walk must hand them back (empty:
// no particular order).
template <typename C> struct Kind;

// Lists keep the order of insertion, so 3, 1, 2 must come back unchanged.
template <> struct Kind<Structures::ArrayList<int>> {
    static void add(Structures::ArrayList<int>& list, int value) { list.add(value); }
    static int keyOf(const int& element) { return element; }
    static std::vector<int> order() { return { 3, 1, 2 }; }
};
template <> struct Kind<Structures::LinkedList<int>> {
    static void add(Structures::LinkedList<int>& list, int value) { list.add(value); }
    static int keyOf(const int& element) { return element; }
    static std::vector<int> order() { return { 3, 1, 2 }; }
};
// Map elements are key and value pairs. The value is ten times the key, so a keyOf that took the
// wrong half would yield 10, 20, 30 and fail the comparison.
template <> struct Kind<Structures::TreeMap<int, int>> {
    static void add(Structures::TreeMap<int, int>& map, int value) { map.insert(value, value * 10); }
    static int keyOf(const std::pair<const int, int>& element) { return element.first; }
    static std::vector<int> order() { return { 1, 2, 3 }; }
};
// Tree containers sort by key, so 3, 1, 2 comes back as 1, 2, 3.
template <> struct Kind<Structures::TreeSet<int>> {
    static void add(Structures::TreeSet<int>& set, int value) { set.add(value); }
    static int keyOf(const int& element) { return element; }
    static std::vector<int> order() { return { 1, 2, 3 }; }
};
template <> struct Kind<Structures::HashMap<int, int>> {
    static void add(Structures::HashMap<int, int>& map, int value) { map.insert(value, value * 10); }
    static int keyOf(const std::pair<const int, int>& element) { return element.first; }
    // An empty order tells the walk test to sort the keys before comparing, since a hash container
    // promises no sequence.
    static std::vector<int> order() { return {}; }
};
template <> struct Kind<Structures::HashSet<int>> {
    static void add(Structures::HashSet<int>& set, int value) { set.add(value); }
    static int keyOf(const int& element) { return element; }
    static std::vector<int> order() { return {}; }
};

// The fixture holds no state; it only carries the container type, which the tests see as
// TypeParam.
template <typename C> class STLIteratorTest : public ::testing::Test { };

using Kinds = ::testing::Types<Structures::ArrayList<int>, Structures::LinkedList<int>, Structures::TreeMap<int, int>,
    Structures::TreeSet<int>, Structures::HashMap<int, int>, Structures::HashSet<int>>;
TYPED_TEST_SUITE(STLIteratorTest, Kinds);

} // namespace

TYPED_TEST(STLIteratorTest, EmptyContainerHasNothingToWalk)
{
    TypeParam empty;
    EXPECT_EQ(empty.size(), 0u);
    const auto iterator = empty.newIterator();
    EXPECT_FALSE(iterator->hasNext());
    // next on an exhausted iterator gives null instead of running past the end, so it may be
    // called without asking hasNext first.
    EXPECT_EQ(iterator->next(), nullptr);
}

TYPED_TEST(STLIteratorTest, WalkHandsOutEveryElementOnceInTheDocumentedOrder)
{
    TypeParam container;
    for (const int value : { 3, 1, 2 })
        Kind<TypeParam>::add(container, value);
    // Working through the base interface checks the virtual path that callers use when they do not
    // know the container type.
    Core::ITIterable<typename TypeParam::Element>& iterable = container;
    EXPECT_EQ(iterable.size(), 3u);

    // The generic lambda accepts both plain ints and pairs; keyOf reduces either to the int key.
    std::vector<int> keys = walk(iterable, [](const auto& element) { return Kind<TypeParam>::keyOf(element); });
    if (Kind<TypeParam>::order().empty())
        std::sort(keys.begin(), keys.end());
    // Without a set order the keys were sorted above, so the sorted list is what they must equal.
    // A lost or repeated element still shows.
    const std::vector<int> expected
        = Kind<TypeParam>::order().empty() ? std::vector<int> { 1, 2, 3 } : Kind<TypeParam>::order();
    EXPECT_EQ(keys, expected);

    // A fresh iterator starts from the first element again; the one used inside walk was a
    // separate object.
    const auto iterator = iterable.newIterator();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(iterator->next(), nullptr);
    EXPECT_FALSE(iterator->hasNext());
    EXPECT_EQ(iterator->next(), nullptr) << "next at the end stays at the end";
}

TYPED_TEST(STLIteratorTest, ElementsHandedOutAreTheStoredOnes)
{
    TypeParam container;
    Kind<TypeParam>::add(container, 4);
    const auto iterator = container.newIterator();
    // Comparing addresses, not values, shows that next hands out the element inside the container
    // and not a copy.
    EXPECT_EQ(iterator->next(), &*container.begin());
}
