/*
 * Checks LinkedList's erasure during a walk, its removal by value and the release of what it
 * holds. The first test drives the list through its own iterators, the second through add and
 * remove while Tracked objects log their destruction.
 */
#include "core/structures/LinkedList.h"

#include "tests/core/ReferenceCount.h"
#include "tests/core/structures/Tracked.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using Structures::LinkedList;
using TestSupport::countOf;
using TestSupport::makeTracked;
using TestSupport::Tracked;
using TestSupport::walk;

TEST(LinkedList, EntriesFlaggedDuringAWalkAreErasedInPlace)
{
    // A listener list of (listener, removed) pairs: a walk erases the flagged ones as it goes.
    int a = 0, b = 0, c = 0;
    LinkedList<std::pair<int*, bool>> entries;
    entries.add({ &a, false });
    entries.add({ &b, true });
    entries.add({ &c, false });
    // The loop header has no increment because each pass picks the next position itself. erase
    // returns the position after the erased entry; stepping on from the erased one would use an
    // invalid iterator.
    for (auto position = entries.begin(); position != entries.end();)
        position = position->second ? entries.erase(position) : std::next(position);

    EXPECT_EQ(walk(entries), (std::vector<std::pair<int*, bool>> { { &a, false }, { &c, false } }));
    EXPECT_EQ(entries.first()->first, &a);
    EXPECT_EQ(entries.last()->first, &c);
    // Equality covers the whole pair, so the flag has to match as well as the pointer.
    EXPECT_TRUE(entries.contains({ &c, false }));
    EXPECT_TRUE(entries.remove({ &a, false }));
    EXPECT_FALSE(entries.remove({ &a, false }));
    EXPECT_EQ(entries.size(), 1u);
}

TEST(LinkedList, HeldObjectsAreReleasedOnceWhenRemovedOrDestroyed)
{
    std::vector<int> destroyed;
    auto shared = makeTracked(5, &destroyed);
    {
        LinkedList<IPtr<Tracked>> list;
        list.add(makeTracked(1, &destroyed));
        list.add(shared);
        list.add(makeTracked(2, &destroyed));
        EXPECT_EQ(countOf(shared), 2u);
        EXPECT_TRUE(list.remove(shared));
        EXPECT_EQ(countOf(shared), 1u);
        // Removing shared only dropped the list's reference; the local pointer keeps the object
        // alive, so nothing is logged.
        EXPECT_TRUE(destroyed.empty());
    }
    // The list releases from the back: 2 before 1. The 5 is missing because shared still holds it.
    EXPECT_EQ(destroyed, (std::vector<int> { 2, 1 }));
    EXPECT_EQ(countOf(shared), 1u);
}
