/*
 * Exercises an array that keeps its elements sorted by compare and places equal ones in the order
 * they were added. Number elements carry a key, which decides order and equality, and a tag, so
 * rowOf prints 2.4 for key 2 with tag 4. Ranked elements separate order from equality, to show
 * which of the two an operation uses. Unless a test sets Share, the array holds no references of
 * its own, and the local vectors must keep the elements alive while it is in use.
 */
#include "objects/CmOrderedArray.h"

#include "core/base/ClassFactory.h"
#include "objects/CmArray.h"
#include "tests/core/ReferenceCount.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/objects/ObjectRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace TestSupport;

namespace {

// Ordered by a key that can change, but equal only to itself: compare and isEqual disagree.
class Ranked : public CmObject {
public:
    explicit Ranked(int key)
        : key(key)
    { }

    // The cast is unchecked, so other must be a non-null Ranked; an array of these must not be
    // mixed with other classes. isEqual stays inherited and compares identity.
    std::int32_t compare(const CmObject* other) const override
    {
        const int otherKey = static_cast<const Ranked*>(other)->key;
        return key < otherKey ? -1 : (key > otherKey ? 1 : 0);
    }

    // Changing this does not notify an array that holds the element, so its order is stale until
    // sort is called.
    int key;
};

std::vector<IPtr<Ranked>> rankedOf(std::initializer_list<int> keys)
{
    std::vector<IPtr<Ranked>> made;
    for (int key : keys)
        made.push_back(makeObject<Ranked>(key));
    return made;
}

} // namespace

TEST(CmOrderedArray, StaysSortedWithEqualElementsInAddOrder)
{
    // The fixed seed repeats the same sequence on each run. With 500 elements over 20 keys, long
    // runs of equal keys are certain.
    std::mt19937 random(99);
    std::vector<IPtr<Number>> added;
    // Starts without room, so the adds also have to keep the order while the storage grows.
    CmOrderedArray array(0, CmOrderedArray::kDoubling);
    for (int tag = 0; tag < 500; ++tag) {
        added.push_back(newNumber(int(random() % 20), tag));
        ASSERT_TRUE(array.add(added.back()));
    }
    std::vector<IPtr<Number>> expected = added;
    // Compares keys only; stability then leaves ties in add order, which is what the array
    // promises.
    std::stable_sort(
        expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a->key() < b->key(); });
    for (std::int32_t i = 0; i < array.count(); ++i)
        ASSERT_EQ(array.at(i), expected[std::size_t(i)].get()) << i;
}

TEST(CmOrderedArray, LookupsFindTheFirstOfAnEqualRun)
{
    const auto elements = numbers({ 2, 1, 2, 3, 2 });
    CmOrderedArray array;
    addEach(array, elements);
    EXPECT_EQ(rowOf(array), "1.1 2.0 2.2 2.4 3.3");

    // Equal to three elements but not itself in the array. Index 0 holds 1.1, so the run of twos
    // starts at index 1 with elements[0].
    const IPtr<Number> two = newNumber(2, 9);
    EXPECT_EQ(array.find(two), elements[0].get()) << "the first of the three added";
    EXPECT_EQ(array.indexOf(two), 1);
    EXPECT_TRUE(array.contains(two));
    EXPECT_EQ(array.countEqual(two), 3);
    // The misses lie below the smallest and above the largest key, which tries both ends of the
    // search.
    EXPECT_EQ(array.indexOf(newNumber(0)), -1);
    EXPECT_EQ(array.indexOf(newNumber(4)), -1);
    EXPECT_EQ(array.find(nullptr), nullptr);
    EXPECT_EQ(CmOrderedArray().indexOf(two), -1);
    // elements[4] is the last of the three twos, so an instance lookup must not stop at the first
    // equal one.
    EXPECT_TRUE(array.containsInstance(elements[4]));
    EXPECT_FALSE(array.containsInstance(two));
}

TEST(CmOrderedArray, FewElementsAreLookedUpByEqualityManyByOrder)
{
    const auto elements = rankedOf({ 1, 2, 3 });
    const IPtr<Ranked> otherTwo = makeObject<Ranked>(2);
    CmOrderedArray array;
    addEach(array, std::vector { elements[0], elements[1] });
    EXPECT_EQ(array.indexOf(elements[1]), 1);
    EXPECT_EQ(array.indexOf(otherTwo), -1) << "up to two elements: isEqual, which is identity here";

    addEach(array, std::vector { elements[2] });
    // With 1, 2, 3 stored, the search goes by compare alone and reports the slot of elements[1],
    // though isEqual would deny the match. Moving the limit of two changes results for classes
    // like this one.
    EXPECT_EQ(array.indexOf(otherTwo), 1) << "more than two: the order decides";
}

TEST(CmOrderedArray, RemoveNeedsAnEqualElementNotJustAnEqualOrder)
{
    const auto elements = rankedOf({ 1, 2, 2, 3 });
    CmOrderedArray array;
    // Share adds a reference for each stored element, so the count of 1 checked after removal
    // proves the array released its own.
    array.setOwnership(Ownership::Share);
    addEach(array, elements);

    const IPtr<Ranked> otherTwo = makeObject<Ranked>(2);
    EXPECT_FALSE(array.remove(otherTwo)) << "orders like an element but equals none";
    EXPECT_EQ(array.count(), 4);
    // The second of two elements with key 2: removal has to pass over elements[1], which orders
    // the same, and leave it at index 1.
    EXPECT_TRUE(array.remove(elements[2]));
    EXPECT_EQ(array.indexOf(elements[1]), 1);
    EXPECT_EQ(array.count(), 3);
    EXPECT_EQ(countOf(elements[2]), 1u);

    EXPECT_FALSE(array.removeInstance(otherTwo));
    EXPECT_TRUE(array.removeInstance(elements[3]));
    EXPECT_FALSE(array.removeInstance(elements[3]));
    EXPECT_FALSE(array.removeInstance(nullptr));
    EXPECT_EQ(array.count(), 2);
}

TEST(CmOrderedArray, InsertPositionIsAfterEveryElementNotGreater)
{
    const auto elements = numbers({ 10, 20, 20 });
    // Capacity 4 with growth step 0 makes the size fixed, which the "full" checks at the end need.
    CmOrderedArray array(4, 0);
    EXPECT_EQ(array.findInsertPosition(newNumber(5)), 0);
    addEach(array, elements);
    // Key 20 goes to 3, behind both stored twenties, and 15 goes to 1, between 10 and 20.
    // Inserting behind equals is what preserves add order.
    const struct {
        int key;
        std::int32_t position;
    } cases[] = { { 5, 0 }, { 10, 1 }, { 15, 1 }, { 20, 3 }, { 25, 3 }, { 99, 3 } };
    for (const auto& c : cases)
        EXPECT_EQ(array.findInsertPosition(newNumber(c.key)), c.position) << c.key;
    EXPECT_EQ(array.findInsertPosition(nullptr), -1);

    const IPtr<Number> last = newNumber(30);
    EXPECT_TRUE(array.add(last));
    // Key 1 would belong at position 0, but without room the answer is -1, the same as for null.
    EXPECT_EQ(array.findInsertPosition(newNumber(1)), -1) << "full";
    EXPECT_FALSE(array.add(newNumber(1)));
    EXPECT_EQ(array.count(), 4);
}

TEST(CmOrderedArray, SortRestoresTheOrderAfterKeysChanged)
{
    const auto elements = rankedOf({ 1, 2, 3, 4 });
    CmOrderedArray array;
    addEach(array, elements);
    // The keys become 5, 2, 2, 4 in the stored order, so sorting has to yield elements 1, 2, 3, 0.
    elements[0]->key = 5;
    elements[2]->key = 2;
    array.sort();
    EXPECT_EQ(array.at(0), elements[1].get());
    EXPECT_EQ(array.at(1), elements[2].get()) << "equal keys keep their relative order";
    EXPECT_EQ(array.at(2), elements[3].get());
    EXPECT_EQ(array.at(3), elements[0].get());
}

TEST(CmOrderedArray, IteratorStepsAndStopsAtTheEnds)
{
    const auto elements = numbers({ 1, 2, 3 });
    CmOrderedArray array;
    addEach(array, elements);
    const auto iterator = array.newIterator();
    EXPECT_EQ(iterator->advance(2), elements[2].get());
    // Running past the end leaves the iterator with no position, so retreat cannot bring it back;
    // last sets a new one.
    EXPECT_EQ(iterator->advance(5), nullptr);
    EXPECT_EQ(iterator->retreat(1), nullptr) << "stepping stopped at the end";
    iterator->last();
    EXPECT_EQ(iterator->retreat(2), elements[0].get());
    // previous hands out the current element and then steps, whereas retreat steps first. Here the
    // step leaves the front, so done turns true.
    EXPECT_EQ(iterator->previous(), elements[0].get());
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->next(), nullptr);
}

TEST(CmOrderedArray, CopiesAndClonesStayOrderedArrays)
{
    const auto elements = numbers({ 3, 1, 2 });
    CmArray unordered;
    addEach(unordered, elements);
    const CmOrderedArray fromArray(unordered);
    EXPECT_EQ(rowOf(fromArray), "1.1 2.2 3.0");
    EXPECT_EQ(fromArray.size(), 3);

    const IPtr<CmObject> clone = fromArray.clone();
    // The name is asserted first because the static_cast below does not check the type.
    ASSERT_STREQ(clone->getClassName(), "CmOrderedArray");
    EXPECT_EQ(rowOf(*static_cast<CmOrderedArray*>(clone.get())), "1.1 2.2 3.0");
}

TEST(CmOrderedArray, IsAContainerButNotAnArray)
{
    const CmOrderedArray array;
    EXPECT_STREQ(array.getClassName(), "CmOrderedArray");
    EXPECT_TRUE(array.isA("CmOrderedArray"));
    EXPECT_TRUE(array.isTypeOf("CmContainer"));
    EXPECT_TRUE(array.isTypeOf("CmObject"));
    EXPECT_TRUE(array.isTypeOf("FObject"));
    EXPECT_FALSE(array.isTypeOf("CmArray"));
    // Asks the real inheritance at run time, beyond the names that isTypeOf answers to.
    EXPECT_EQ(dynamic_cast<const CmArray*>(static_cast<const CmContainer*>(&array)), nullptr);
    EXPECT_EQ(array.getMetaClass()->getParent(), &CmContainer::kMetaClass);
    EXPECT_TRUE(castObject<CmOrderedArray>(ClassFactory::instance(true)->createByName("CmOrderedArray")));
}

TEST(CmOrderedArrayArchive, WritesTheContainerRecordAndReadsBackInOrder)
{
    const auto elements = numbers({ 1, 2 });
    CmOrderedArray array;
    addEach(array, elements);
    MemoryArchive archive;
    ASSERT_TRUE(array.writeTo(archive));
    // The record is a 16-bit ownership, a 32-bit element count and a 32-bit number for each
    // element.
    std::vector<std::uint8_t> expected;
    appendInt16(expected, static_cast<std::int16_t>(Ownership::None));
    appendInt32(expected, 2);
    appendInt32(expected, 1);
    appendInt32(expected, 2);
    EXPECT_EQ(archive.bytes(), expected) << "no growth step";

    std::vector<std::uint8_t> unsorted;
    appendInt16(unsorted, static_cast<std::int16_t>(Ownership::Share));
    appendInt32(unsorted, 3);
    // The numbers select from the objects given to the reader: 2, 1, 2 means elements[1],
    // elements[0], elements[1]. Reading must sort them, and one instance may appear twice.
    for (std::int32_t number : { 2, 1, 2 })
        appendInt32(unsorted, number);
    MemoryArchive reader(unsorted, { elements[0], elements[1] });
    CmOrderedArray read(1, 0);
    ASSERT_TRUE(read.readFrom(reader)) << "room is made beyond the fixed capacity";
    EXPECT_EQ(rowOf(read), "1.0 2.1 2.1");
    EXPECT_EQ(read.getOwnership(), Ownership::Share);
}
