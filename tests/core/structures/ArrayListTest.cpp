/*
 * Checks how ArrayList owns, orders, compares and bounds its elements. The ownership tests fill
 * lists with Tracked objects that append their value to a log on destruction, and read countOf on
 * a pointer kept outside the list to see which references the list holds. The log is declared
 * ahead of the list and the kept pointers, so it is still alive when their destructors write to
 * it.
 */
#include "core/structures/ArrayList.h"

#include "core/containers/IsEqualInstance.h"
#include "tests/core/ReferenceCount.h"
#include "tests/core/structures/Tracked.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Structures::ArrayList;
using TestSupport::countOf;
using TestSupport::makeTracked;
using TestSupport::Tracked;
using TestSupport::walk;

namespace {

std::vector<int> valuesOf(ArrayList<IPtr<Tracked>>& list)
{
    return walk(list, [](const IPtr<Tracked>& element) { return element->value(); });
}

} // namespace

TEST(ArrayList, DestructionReleasesEachHeldObjectOnceFromTheLast)
{
    std::vector<int> destroyed;
    // Kept outside the list, so 9 must stay out of the log when the list goes: the list gives up
    // its two references and this one remains.
    auto kept = makeTracked(9, &destroyed);
    {
        ArrayList<IPtr<Tracked>> list;
        for (const int value : { 1, 2, 3 })
            list.add(makeTracked(value, &destroyed));
        list.add(kept);
        list.add(kept); // twice: two references
        // One reference for the local pointer and one for each of the two slots: 1 + 2 = 3.
        EXPECT_EQ(countOf(kept), 3u);
    }
    EXPECT_EQ(destroyed, (std::vector<int> { 3, 2, 1 }));
    EXPECT_EQ(countOf(kept), 1u);
}

TEST(ArrayList, RemovingReleasesTheElementAndKeepsTheOrder)
{
    std::vector<int> destroyed;
    ArrayList<IPtr<Tracked>> list;
    for (const int value : { 1, 2, 3, 2, 4 })
        list.add(makeTracked(value, &destroyed));

    // The object passed in has no log, so its own end adds nothing to destroyed. Only the first
    // match goes: of 1, 2, 3, 2, 4 the 2 at index 1 is removed and the one at index 3 stays.
    EXPECT_TRUE(list.remove(makeTracked(2))) << "equal by value";
    EXPECT_EQ(valuesOf(list), (std::vector<int> { 1, 3, 2, 4 }));
    EXPECT_EQ(destroyed, (std::vector<int> { 2 }));

    EXPECT_TRUE(list.removeAt(0));
    // Three elements are left after the removal above, so the valid indexes are 0 to 2.
    EXPECT_FALSE(list.removeAt(3)) << "past the end";
    EXPECT_EQ(valuesOf(list), (std::vector<int> { 3, 2, 4 }));
    EXPECT_FALSE(list.remove(makeTracked(7)));

    list.resize(1);
    // Shrinking 3, 2, 4 to one element drops 4 and then 2, from the end, which the log shows after
    // the earlier 2 and 1.
    EXPECT_EQ(destroyed, (std::vector<int> { 2, 1, 4, 2 }));
    list.resize(3);
    ASSERT_EQ(list.size(), 3u);
    // at gives a pointer to the slot, so a slot holding a null IPtr differs from a null result for
    // a bad index.
    EXPECT_FALSE(*list.at(1)) << "new elements are null";
    EXPECT_FALSE(*list.at(2));
}

TEST(ArrayList, IdentityEqualityTellsEqualObjectsApart)
{
    auto first = makeTracked(1);
    auto twin = makeTracked(1);
    // The second template argument replaces the default equality, which compares the objects
    // pointed to, as byValue below shows.
    ArrayList<Tracked*, Core::IsEqualInstance<Tracked*>> byIdentity;
    byIdentity.add(first.get());
    EXPECT_FALSE(byIdentity.contains(twin.get()));
    EXPECT_FALSE(byIdentity.remove(twin.get()));
    EXPECT_TRUE(byIdentity.contains(first.get()));
    EXPECT_EQ(countOf(first), 1u) << "plain pointers hold nothing";

    ArrayList<Tracked*> byValue;
    byValue.add(first.get());
    EXPECT_TRUE(byValue.contains(twin.get()));
    EXPECT_EQ(byValue.indexOf(twin.get()), 0u);
}

TEST(ArrayList, IndexedAccessRefusesPositionsOutsideTheList)
{
    ArrayList<std::string> list;
    EXPECT_EQ(list.at(0), nullptr);
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    // Insertion accepts indexes 0 up to the size, so an empty list takes only 0.
    EXPECT_FALSE(list.insertAt(1, "x"));
    EXPECT_TRUE(list.insertAt(0, "b"));
    EXPECT_TRUE(list.insertAt(0, "a"));
    EXPECT_TRUE(list.insertAt(2, "d")) << "at the size: appends";
    // The list is a, b, d here, so c at index 2 moves d to index 3.
    EXPECT_TRUE(list.insertAt(2, "c"));
    EXPECT_EQ(walk(list), (std::vector<std::string> { "a", "b", "c", "d" }));
    EXPECT_EQ(*list.at(3), "d");
    EXPECT_EQ(list.at(4), nullptr);
    EXPECT_EQ(*list.first(), "a");
    EXPECT_EQ(*list.last(), "d");
    EXPECT_EQ(list.indexOf("c"), 2u);
    EXPECT_FALSE(list.indexOf("e").has_value());

    *list.find("b") = "B"; // elements change in place
    EXPECT_EQ(*list.at(1), "B");
    list.removeAll();
    EXPECT_TRUE(list.isEmpty());
}

TEST(ArrayList, CopiesHoldTheirOwnReferences)
{
    auto object = makeTracked(1);
    ArrayList<IPtr<Tracked>> list;
    list.add(object);
    {
        ArrayList<IPtr<Tracked>> copy(list);
        EXPECT_EQ(countOf(object), 3u);
        ArrayList<IPtr<Tracked>> moved(std::move(copy));
        // Moving takes over the copy's reference, so the count stays at 3 (object, list, moved)
        // and does not rise to 4.
        EXPECT_EQ(countOf(object), 3u);
    }
    EXPECT_EQ(countOf(object), 2u);
}
