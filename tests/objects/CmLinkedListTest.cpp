/*
 * Runs one set of checks on two node list classes, then adds tests centred on CmLinkedList.
 * Elements sit in nodes of the list, so the same pointer can occur twice, and positions and
 * iterators have to name nodes instead of elements. Rows such as 2.1 show key and tag in list
 * order, and reference counts show who holds an element in the three ownership modes. The last
 * tests cover sorted insertion, insertion beside an element and class names.
 */
#include "objects/CmLinkedList.h"

#include "objects/CmDLinkedList.h"
#include "tests/core/ReferenceCount.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/objects/ObjectRows.h"

#include <gtest/gtest.h>

using namespace TestSupport;

// What both node lists share, run on each.
template <typename List> class NodeLists : public testing::Test { };
using NodeListTypes = testing::Types<CmLinkedList, CmDLinkedList>;
// Each TYPED_TEST below runs once per list type, which it sees as TypeParam.
TYPED_TEST_SUITE(NodeLists, NodeListTypes);

TYPED_TEST(NodeLists, EveryWayInAndOutKeepsTheCountsOfEachMode)
{
    // For each mode: the reference count of an element while held, and after it left.
    struct Row {
        Ownership mode;
        std::uint32_t held;
    };
    // The vector holds one reference throughout. None adds nothing, giving 1; Adopt takes the one
    // made by give and Share makes its own, giving 2.
    for (const Row row : { Row { Ownership::None, 1 }, Row { Ownership::Adopt, 2 }, Row { Ownership::Share, 2 } }) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        const auto elements = numbers({ 1, 2, 3, 4, 5, 6 });
        {
            TypeParam list;
            list.setOwnership(row.mode);
            // In kAdopts the list takes over a reference made for it here.
            const auto give = [&](const IPtr<Number>& number) -> CmObject* {
                // In Share mode an extra reference here would be left over when the list lets go,
                // and the final count of 1 would fail.
                if (row.mode == Ownership::Adopt)
                    number->addRef();
                return number.get();
            };
            // Step by step the keys read 1, then 2 1, then 2 3 1, then 2 3 1 4.
            ASSERT_TRUE(list.add(give(elements[0])));
            ASSERT_TRUE(list.addFirst(give(elements[1])));
            ASSERT_TRUE(list.insertAt(1, give(elements[2])));
            ASSERT_TRUE(list.addLast(give(elements[3])));
            EXPECT_EQ(rowOf(list), "2.1 3.2 1.0 4.3");
            EXPECT_EQ(list.count(), 4);
            for (int i : { 0, 1, 2, 3 })
                EXPECT_EQ(countOf(elements[i]), row.held);

            // Now 2 gives way to 5, then 3 leaves by pointer and 5 by index, so 1 and 4 remain.
            ASSERT_TRUE(list.replaceAt(0, give(elements[4])));
            EXPECT_EQ(countOf(elements[1]), 1u) << "the replaced element left";
            EXPECT_TRUE(list.remove(elements[2]));
            EXPECT_EQ(countOf(elements[2]), 1u);
            EXPECT_TRUE(list.removeAt(0));
            EXPECT_EQ(countOf(elements[4]), 1u);
            EXPECT_EQ(rowOf(list), "1.0 4.3");

            CmObject* detached = list.detachLast();
            EXPECT_EQ(detached, elements[3].get());
            EXPECT_EQ(countOf(elements[3]), row.held) << "a detach hands the list's reference over";
            // The list gave up its reference without releasing it, so in the two holding modes the
            // caller has to.
            if (row.mode != Ownership::None)
                detached->release();
            EXPECT_EQ(list.count(), 1);
            ASSERT_TRUE(list.add(give(elements[5])));
        }
        for (const auto& element : elements)
            EXPECT_EQ(countOf(element), 1u) << "destroying the list released what it held";
    }
}

TYPED_TEST(NodeLists, RemovingAndInsertingAtAnIndexWorkOnThatPosition)
{
    const auto elements = numbers({ 1, 2 });
    TypeParam list;
    // The same pointer at positions 0 and 2.
    ASSERT_TRUE(list.add(elements[0]));
    ASSERT_TRUE(list.add(elements[1]));
    ASSERT_TRUE(list.add(elements[0]));
    const IPtr<Number> inserted = newNumber(7, 7);

    // A search for the pointer at index 2 would stop at index 0, where the same number sits, so
    // the list has to work on the node it counted to.
    ASSERT_TRUE(list.insertAt(2, inserted));
    EXPECT_EQ(rowOf(list), "1.0 2.1 7.7 1.0") << "in front of the node at index 2, not of the first 1.0";
    ASSERT_TRUE(list.removeAt(3));
    EXPECT_EQ(rowOf(list), "1.0 2.1 7.7");
    // With three elements index 3 is the end and is accepted. The count is then 4, so 5 and -1 are
    // out of range and the count stays.
    EXPECT_TRUE(list.insertAt(3, elements[1])) << "the count appends";
    EXPECT_FALSE(list.insertAt(5, elements[1]));
    EXPECT_FALSE(list.insertAt(-1, elements[1]));
    EXPECT_FALSE(list.removeAt(4));
    EXPECT_FALSE(list.removeAt(-1));
    EXPECT_FALSE(list.insertAt(0, nullptr));
    EXPECT_FALSE(list.replaceAt(4, elements[1]));
    EXPECT_EQ(list.count(), 4);
}

TYPED_TEST(NodeLists, LookupsAskEachElementAndFindPositions)
{
    const auto elements = numbers({ 1, 2, 1 });
    TypeParam list;
    addEach(list, elements);
    const IPtr<Number> one = newNumber(1, 9);

    EXPECT_EQ(list.find(one), elements[0].get());
    EXPECT_TRUE(list.contains(one));
    EXPECT_FALSE(list.containsInstance(one));
    EXPECT_TRUE(list.containsInstance(elements[2]));
    EXPECT_EQ(list.countEqual(one), 2);
    EXPECT_EQ(list.indexOf(newNumber(2)), 1);
    EXPECT_EQ(list.indexOf(newNumber(3)), -1);
    EXPECT_EQ(list.at(2), elements[2].get());
    EXPECT_EQ(list.at(3), nullptr);
    EXPECT_EQ(list.find(nullptr), nullptr);
    EXPECT_EQ(list.countEqual(nullptr), 0);
    EXPECT_FALSE(list.remove(one)) << "remove wants the identical pointer";
}

TYPED_TEST(NodeLists, IteratorsWalkBothWaysAndSurviveRemovalThroughTheList)
{
    const auto elements = numbers({ 1, 2, 3 });
    TypeParam list;
    addEach(list, elements);

    auto iterator = list.newIterator();
    // previous answers the current element before it moves, so the first element comes back even
    // though the iterator then leaves the list.
    EXPECT_EQ(iterator->previous(), elements[0].get());
    EXPECT_TRUE(iterator->done()) << "stepping back from the first node";
    EXPECT_EQ(iterator->next(), nullptr);
    iterator->last();
    EXPECT_EQ(iterator->previous(), elements[2].get());
    EXPECT_EQ(iterator->current(), elements[1].get());

    iterator->first();
    std::string walked;
    while (!iterator->done()) {
        walked += std::to_string(static_cast<Number*>(iterator->current())->key());
        // Removal through the iterator already moves it from 2 to 3; calling next as well would
        // skip 3 and the walk would read 12.
        if (iterator->current() == elements[1].get())
            ASSERT_TRUE(list.removeAt(*iterator)) << "the iterator moves on to the following node";
        else
            iterator->next();
    }
    EXPECT_EQ(walked, "123");
    EXPECT_EQ(rowOf(list), "1.0 3.2");
}

TYPED_TEST(NodeLists, IteratorPositionsNameNodesEvenForRepeatedPointers)
{
    const auto elements = numbers({ 1, 2 });
    TypeParam list;
    for (int i : { 0, 1, 0 })
        ASSERT_TRUE(list.add(elements[i]));
    auto iterator = list.newIterator();
    static_cast<void>(iterator->advance(2));

    EXPECT_EQ(list.indexOfIterator(*iterator), 2);
    const IPtr<Number> before = newNumber(5, 5);
    const IPtr<Number> after = newNumber(6, 6);
    // The iterator stays on its node, the second 1.0: 5.5 lands in front of it and 6.6 behind it.
    // Had it moved to 5.5, the 6.6 would come between.
    ASSERT_TRUE(list.insertBeforeIterator(*iterator, before));
    ASSERT_TRUE(list.insertAfterIterator(*iterator, after));
    EXPECT_EQ(rowOf(list), "1.0 2.1 5.5 1.0 6.6");
    iterator->last();
    static_cast<void>(iterator->next());
    EXPECT_FALSE(list.insertBeforeIterator(*iterator, before)) << "a done iterator names no node";
    EXPECT_EQ(list.indexOfIterator(*iterator), -1);
}

TYPED_TEST(NodeLists, CopiesCloneFromAdoptingListsAndShareOtherwise)
{
    const auto elements = numbers({ 1, 2 });
    TypeParam source;
    source.setOwnership(Ownership::Adopt);
    addEach(source, elements);
    const IPtr<CmObject> clone = source.clone();
    auto& copy = static_cast<TypeParam&>(*clone);
    EXPECT_EQ(copy.getOwnership(), Ownership::Adopt);
    EXPECT_EQ(rowOf(copy), "1.0 2.1");
    EXPECT_NE(copy.at(0), elements[0].get()) << "an adopting copy holds clones";

    TypeParam borrowing;
    addEach(borrowing, elements);
    TypeParam same(static_cast<const CmContainer&>(borrowing));
    EXPECT_EQ(same.getOwnership(), Ownership::None);
    EXPECT_EQ(same.at(1), elements[1].get());
    same.assign(same);
    EXPECT_EQ(same.count(), 2) << "assigning the list itself changes nothing";
    // Assigning takes over the mode with the elements, so the borrowed numbers are replaced by
    // clones of the source's.
    same.assign(source);
    EXPECT_EQ(same.getOwnership(), Ownership::Adopt);
    EXPECT_EQ(same.count(), 2);
    EXPECT_NE(same.at(0), source.at(0));
}

TYPED_TEST(NodeLists, ArchiveRoundTripKeepsTheModeAndTheElements)
{
    const auto elements = numbers({ 1, 2 });
    TypeParam list;
    list.setOwnership(Ownership::Share);
    addEach(list, elements);
    MemoryArchive archive;
    ASSERT_TRUE(list.writeTo(archive));
    archive.rewind();
    TypeParam read;
    ASSERT_TRUE(read.readFrom(archive));
    EXPECT_EQ(read.getOwnership(), Ownership::Share);
    EXPECT_EQ(rowOf(read), "1.0 2.1");
}

TEST(CmLinkedList, SortedInsertionGoesAfterTheRunOfEqualElements)
{
    const auto held = numbers({ 1, 3, 3, 5 });
    CmLinkedList list;
    addEach(list, held);
    const IPtr<Number> three = newNumber(3, 7);
    const IPtr<Number> one = newNumber(1, 8);
    const IPtr<Number> five = newNumber(5, 9);
    const IPtr<Number> zero = newNumber(0, 6);

    ASSERT_TRUE(list.addSorted(three));
    // An element equal to the first goes in front of it: 1.8 lands before 1.0, while 3.7 and 5.9
    // land behind their equals.
    ASSERT_TRUE(list.addSorted(one));
    ASSERT_TRUE(list.addSorted(five));
    ASSERT_TRUE(list.addSorted(zero));
    EXPECT_EQ(rowOf(list), "0.6 1.8 1.0 3.1 3.2 3.7 5.3 5.9");
    EXPECT_FALSE(list.addSorted(nullptr));

    CmLinkedList empty;
    EXPECT_TRUE(empty.addSorted(three));
    EXPECT_EQ(rowOf(empty), "3.7");
}

TEST(CmLinkedList, InsertionNextToAnElementFindsTheIdenticalPointer)
{
    const auto elements = numbers({ 1, 2 });
    CmLinkedList list;
    addEach(list, elements);
    const IPtr<Number> equalToTwo = newNumber(2, 5);
    const IPtr<Number> added = newNumber(9, 9);

    EXPECT_FALSE(list.insertBefore(equalToTwo, added)) << "equal is not identical";
    // The row goes from 1.0 2.1 to 1.0 9.9 2.1, and 2.5 then follows 2.1 at index 3.
    ASSERT_TRUE(list.insertBefore(elements[1], added));
    ASSERT_TRUE(list.insertAfter(elements[1], equalToTwo));
    EXPECT_EQ(rowOf(list), "1.0 9.9 2.1 2.5");
    EXPECT_EQ(list.indexOfInstance(equalToTwo), 3);
    EXPECT_EQ(list.indexOfInstance(newNumber(2)), -1);
    const IPtr<Number> four = newNumber(4, 4);
    // insertAfter put 2.5 behind the last node, so the list's end must have moved; an end still at
    // 2.1 would lose 2.5 here.
    ASSERT_TRUE(list.add(four));
    EXPECT_EQ(rowOf(list), "1.0 9.9 2.1 2.5 4.4") << "the last node moved on";
}

TEST(CmLinkedList, ClassNamesAndRegistry)
{
    CmLinkedList list;
    EXPECT_TRUE(list.isTypeOf("CmContainer"));
    // isTypeOf accepts a base class, while isA wants the class itself.
    EXPECT_FALSE(list.isA("CmContainer"));
    EXPECT_STREQ(list.getMetaClass()->getName(), "CmLinkedList");
    CmDLinkedList doubly;
    EXPECT_TRUE(doubly.isTypeOf("CmObject"));
    EXPECT_STREQ(doubly.getMetaClass()->getParent()->getName(), "CmContainer");
}
