/*
 * Holds typed tests that drive a list through adding, removing, iterating and looking up, and
 * compare its elements with plain vectors. Many checks walk the list in both directions, because a
 * broken link or a stale tail may show in just one of them. The fixture takes its list types from
 * ListKind, and the registration at the end lets each list's test file run the whole set.
 */
#pragma once

// What every linked list (TLinkedList, TDLinkedList) must do as a TContainer. A list's test file
// instantiates these for its own kind:
//     INSTANTIATE_TYPED_TEST_SUITE_P(TLinkedList, LinkedListBehaviour, ListKind<TLinkedList>);

#include "core/base/FObject.h"
#include "core/base/IPtr.h"

#include "tests/core/ContainerChecks.h"
#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Typed tests are given types, not templates, so this wraps the list template and lets the fixture
// choose the element type.
template <template <typename> class ListTemplate> struct ListKind {
    template <typename T> using List = ListTemplate<T>;
};

// Strings serves the tests of order and content, Objects the one that counts references.
template <typename Kind> class LinkedListBehaviour : public testing::Test {
protected:
    using Strings = typename Kind::template List<std::string>;
    using Objects = typename Kind::template List<IPtr<FObject>>;
    using Texts = std::vector<std::string>;

    static void fill(Strings& list, const Texts& texts)
    {
        for (const std::string& text : texts)
            EXPECT_TRUE(list.add(text));
    }
};

TYPED_TEST_SUITE_P(LinkedListBehaviour);

TYPED_TEST_P(LinkedListBehaviour, RemovingTheLastElementMakesItsPredecessorTheTail)
{
    typename TestFixture::Strings list;
    this->fill(list, { "a", "b", "c" });
    EXPECT_TRUE(list.removeAt(2));
    // The backward walk starts at the tail, so it shows whether the tail moved from "c" to "b".
    EXPECT_EQ(TestSupport::elementsBackwardsOf(list), (typename TestFixture::Texts { "b", "a" }));
    // Adding goes through the tail as well: with a stale one, "d" would be missing from the
    // forward walk.
    EXPECT_TRUE(list.add("d"));
    EXPECT_EQ(TestSupport::elementsOf(list), (typename TestFixture::Texts { "a", "b", "d" }));
    EXPECT_EQ(TestSupport::elementsBackwardsOf(list), (typename TestFixture::Texts { "d", "b", "a" }));
}

TYPED_TEST_P(LinkedListBehaviour, RemovalByIndexAndByElement)
{
    using Texts = typename TestFixture::Texts;
    // Each row gives the list before, the removal, its expected answer and the list after. The
    // marker for removing by element is -2 because -1 is itself tested as an invalid index.
    const struct {
        const char* what;
        Texts before;
        int removeAt; // -2: remove the element "x" instead
        bool removed;
        Texts after;
    } cases[] = {
        { "the head", { "a", "b", "c" }, 0, true, { "b", "c" } },
        { "the middle", { "a", "b", "c" }, 1, true, { "a", "c" } },
        { "the tail", { "a", "b", "c" }, 2, true, { "a", "b" } },
        { "index -1", { "a", "b" }, -1, false, { "a", "b" } },
        { "index at the count", { "a", "b" }, 2, false, { "a", "b" } },
        { "an empty list", {}, 0, false, {} },
        { "the first equal element", { "a", "x", "b", "x" }, -2, true, { "a", "b", "x" } },
        { "an element at the tail", { "a", "x" }, -2, true, { "a" } },
        { "a missing element", { "a", "b" }, -2, false, { "a", "b" } },
    };
    for (const auto& c : cases) {
        typename TestFixture::Strings list;
        this->fill(list, c.before);
        const bool removed = c.removeAt == -2 ? list.remove("x") : list.removeAt(c.removeAt);
        EXPECT_EQ(removed, c.removed) << c.what;
        EXPECT_EQ(TestSupport::elementsOf(list), c.after) << c.what;
        // The expected elements are reversed for the backward walk, which checks the links that a
        // removal has to join in that direction.
        EXPECT_EQ(TestSupport::elementsBackwardsOf(list), Texts(c.after.rbegin(), c.after.rend())) << c.what;
        EXPECT_EQ(list.count(), static_cast<std::int32_t>(c.after.size())) << c.what;
        // A linked list keeps no spare room, so its capacity follows the count after a removal
        // too.
        EXPECT_EQ(list.capacity(), list.count()) << c.what;
    }
}

TYPED_TEST_P(LinkedListBehaviour, RemovingTheOnlyElementLeavesAListThatStartsAgain)
{
    typename TestFixture::Strings list;
    this->fill(list, { "a" });
    EXPECT_TRUE(list.removeAt(0));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list.newIterator()->done());
    // Filling the emptied list works only if both its head and its tail were reset.
    this->fill(list, { "b", "c" });
    EXPECT_EQ(TestSupport::elementsBackwardsOf(list), (typename TestFixture::Texts { "c", "b" }));

    // removeAll answers how many elements it removed.
    EXPECT_EQ(list.removeAll(), 2);
    EXPECT_TRUE(list.isEmpty());
    auto iterator = list.newIterator();
    // Moving to the last element of an empty list must leave the iterator done.
    iterator->last();
    EXPECT_TRUE(iterator->done());
    this->fill(list, { "d" });
    EXPECT_EQ(TestSupport::elementsBackwardsOf(list), (typename TestFixture::Texts { "d" }));
}

TYPED_TEST_P(LinkedListBehaviour, IteratorWalksBothWaysAndStopsAtTheEnds)
{
    typename TestFixture::Strings list;
    this->fill(list, { "a", "b", "c" });
    auto iterator = list.newIterator();
    EXPECT_EQ(iterator->current(), "a");
    // previous answers the current element and then steps back, just as next answers it and then
    // steps forward.
    EXPECT_EQ(iterator->previous(), "a") << "answers the head, then has no current element";
    EXPECT_TRUE(iterator->done());
    // Once done, the iterator answers the list's empty element in each direction and does not
    // start again. Addresses are compared to show that it is that very object.
    EXPECT_EQ(&iterator->next(), &list.emptyElement());
    EXPECT_EQ(&iterator->previous(), &list.emptyElement());
    EXPECT_EQ(&iterator->current(), &list.emptyElement());

    iterator->first();
    EXPECT_EQ(iterator->next(), "a");
    EXPECT_EQ(iterator->next(), "b");
    // After "a" and "b" the current element is "c", so previous answers "c" and steps back to "b",
    // which next then answers again.
    EXPECT_EQ(iterator->previous(), "c");
    EXPECT_EQ(iterator->current(), "b");
    EXPECT_EQ(iterator->next(), "b");
    EXPECT_EQ(iterator->next(), "c");
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(&iterator->next(), &list.emptyElement());

    // last gives a finished iterator a current element again, as first did above.
    iterator->last();
    EXPECT_EQ(iterator->current(), "c");
}

TYPED_TEST_P(LinkedListBehaviour, LookupsAnswerTheStoredElementOrTheEmptyElement)
{
    typename TestFixture::Strings list;
    // The shared check expects exactly these three elements in this order, with "x" twice so that
    // the first match can be told from the second.
    this->fill(list, { "x", "y", "x" });
    TestSupport::expectLookupsOfXYX(list);
}

TYPED_TEST_P(LinkedListBehaviour, ObjectElementsHoldOneReferenceEachUntilRemoved)
{
    auto first = makeObject<FObject>();
    auto second = makeObject<FObject>();
    {
        typename TestFixture::Objects list;
        EXPECT_TRUE(list.add(first));
        EXPECT_TRUE(list.add(second));
        EXPECT_TRUE(list.add(first));
        // The local pointer holds one reference and the two list entries one each, which makes
        // three.
        EXPECT_EQ(TestSupport::countOf(first), 3u);
        EXPECT_TRUE(list.removeAt(0));
        EXPECT_EQ(TestSupport::countOf(first), 2u);
        EXPECT_TRUE(list.remove(second));
        EXPECT_EQ(TestSupport::countOf(second), 1u);
        // The list holds first and second again, so removeAll answers 2 and just the local
        // references remain.
        EXPECT_TRUE(list.add(second));
        EXPECT_EQ(list.removeAll(), 2);
        EXPECT_EQ(TestSupport::countOf(first), 1u);
        EXPECT_EQ(TestSupport::countOf(second), 1u);
        // One element stays in the list on purpose, so that the end of the scope tests the release
        // by the destructor.
        EXPECT_TRUE(list.add(first));
    }
    EXPECT_EQ(TestSupport::countOf(first), 1u) << "destruction releases";
}

TYPED_TEST_P(LinkedListBehaviour, NewContainerIsAnEmptyListOfTheSameKind)
{
    typename TestFixture::Strings list;
    this->fill(list, { "a" });
    auto fresh = list.newContainer();
    // The new container arrives as a general container, so a cast finds out whether it is the same
    // kind of list.
    EXPECT_NE(dynamic_cast<typename TestFixture::Strings*>(fresh.get()), nullptr);
    EXPECT_TRUE(fresh->isEmpty());
}

// A test added above must be named here too, since googletest runs the typed tests from this list.
REGISTER_TYPED_TEST_SUITE_P(LinkedListBehaviour, RemovingTheLastElementMakesItsPredecessorTheTail,
    RemovalByIndexAndByElement, RemovingTheOnlyElementLeavesAListThatStartsAgain,
    IteratorWalksBothWaysAndStopsAtTheEnds, LookupsAnswerTheStoredElementOrTheEmptyElement,
    ObjectElementsHoldOneReferenceEachUntilRemoved, NewContainerIsAnEmptyListOfTheSameKind);
