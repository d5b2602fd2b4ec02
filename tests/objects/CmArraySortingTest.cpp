/*
 * Checks how CmArray finds sorted positions, inserts, merges and sorts, using Numbers that carry a
 * key to order by and a tag to tell equal keys apart. Rows print as key.tag, so the expected
 * strings also fix the order among equals. Merging is tested with small examples and then against
 * std::stable_sort on random input, where object pointers are compared. Reference counts show what
 * a merge does to the ownership of its elements.
 */
#include "objects/CmArray.h"

#include "tests/core/ReferenceCount.h"
#include "tests/objects/ObjectRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace TestSupport;

namespace {

// An array of Numbers with these keys, tagged from firstTag on, in kAdopts.
IPtr<CmArray> arrayOf(std::initializer_list<int> keys, int firstTag = 0)
{
    // Ownership is set before the first add because each new Number is handed over with no other
    // reference kept here.
    auto array = makeObject<CmArray>(0, CmArray::kDoubling);
    array->setOwnership(Ownership::Adopt);
    int tag = firstTag;
    for (int key : keys)
        EXPECT_TRUE(array->add(new Number(key, tag++)));
    return array;
}

// Numbers with random keys from a small range (many equal ones), sorted by key with equal keys in
// order of their tags, which are unique across calls through nextTag.
std::vector<IPtr<Number>> sortedRandomNumbers(std::mt19937& random, int count, int& nextTag)
{
    std::vector<IPtr<Number>> made;
    for (int i = 0; i < count; ++i)
        made.push_back(newNumber(int(random() % 8), nextTag++));
    std::stable_sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a->key() < b->key(); });
    return made;
}

std::vector<CmObject*> pointersOf(const CmContainer& container)
{
    std::vector<CmObject*> pointers;
    for (std::int32_t i = 0; i < container.count(); ++i)
        pointers.push_back(container.at(i));
    return pointers;
}

} // namespace

TEST(CmArraySorting, FindSortedPositionPutsEqualsAfterTheirRunExceptAtTheFront)
{
    // A key equal to the first element goes before it (10 gives 0), while other equal keys go
    // after their run (20 gives 3, 30 gives 4). A high of -1 or 99 reaches to the end. The answer
    // may lie outside low..high: 5 in 1..2 gives 0, and 20 in -7..0 gives 3.
    const IPtr<CmArray> array = arrayOf({ 10, 20, 20, 30 });
    const struct {
        int key;
        std::int32_t low;
        std::int32_t high;
        std::int32_t position;
    } cases[] = {
        { 5, 0, -1, 0 },
        { 10, 0, -1, 0 },
        { 15, 0, -1, 1 },
        { 20, 0, -1, 3 },
        { 25, 0, -1, 3 },
        { 30, 0, -1, 4 },
        { 35, 0, -1, 4 },
        { 20, 0, 99, 3 },
        { 20, 1, 2, 3 },
        { 5, 1, 2, 0 },
        { 25, 1, 2, 3 },
        { 20, -7, 0, 3 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(array->findSortedPosition(newNumber(c.key), c.low, c.high), c.position)
            << c.key << " in " << c.low << ".." << c.high;
    EXPECT_EQ(array->findSortedPosition(nullptr, 0, -1), -1);
    EXPECT_EQ(CmArray().findSortedPosition(newNumber(1), 0, -1), 0);
}

TEST(CmArraySorting, AddSortedGoesBeforeAnEqualFirstAndAfterOtherEqualRuns)
{
    // The array starts as 1.0 2.1 2.2 3.3, so the tags from 10 on show where each newcomer landed
    // among its equals.
    const IPtr<CmArray> array = arrayOf({ 1, 2, 2, 3 });
    EXPECT_TRUE(array->addSorted(new Number(1, 10)));
    EXPECT_TRUE(array->addSorted(new Number(3, 11)));
    EXPECT_TRUE(array->addSorted(new Number(2, 12)));
    EXPECT_EQ(rowOf(*array), "1.10 1.0 2.1 2.2 2.12 3.3 3.11");
    EXPECT_FALSE(array->addSorted(nullptr));

    CmArray empty;
    const IPtr<Number> only = newNumber(4);
    EXPECT_TRUE(empty.addSorted(only));
    EXPECT_EQ(rowOf(empty), "4.0");
}

TEST(CmArraySorting, MergeSortedExamples)
{
    // Added elements have tags from 10 on and go before held ones of the same key: merging { 0, 1
    // } into { 1, 2 } puts 1.11 ahead of 1.0.
    const struct {
        std::initializer_list<int> held;
        std::initializer_list<int> added;
        const char* row;
    } cases[] = {
        { { 2, 4 }, { 1, 3 }, "1.10 2.0 3.11 4.1" },
        { { 1, 2 }, { 5, 6 }, "1.0 2.1 5.10 6.11" },
        { { 1, 2 }, { 0, 1 }, "0.10 1.11 1.0 2.1" },
        { { 3, 4 }, { 1, 3 }, "1.10 3.11 3.0 4.1" },
        { { 1, 2 }, { 2, 2 }, "1.0 2.10 2.11 2.1" },
        { {}, { 1, 2 }, "1.10 2.11" },
        { { 1, 2 }, {}, "1.0 2.1" },
    };
    for (const auto& c : cases) {
        const IPtr<CmArray> array = arrayOf(c.held);
        const IPtr<CmArray> added = arrayOf(c.added, 10);
        // Both arrays were set to adopt; without this change, two arrays would claim the same
        // added numbers after the merge.
        added->setOwnership(Ownership::None);
        EXPECT_TRUE(array->mergeSorted(*added));
        EXPECT_EQ(rowOf(*array), c.row);
    }
}

TEST(CmArraySorting, MergeSortedMatchesAStableSortOfTheNewBeforeTheOld)
{
    // The fixed seed repeats the same rounds on each run, so a reported round can be reproduced.
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        int nextTag = 0;
        const auto held = sortedRandomNumbers(random, int(random() % 12), nextTag);
        const auto added = sortedRandomNumbers(random, int(random() % 12), nextTag);
        // Up to 22 elements meet a starting capacity of 0 to 29, so some merges fit in the room at
        // hand and others must grow.
        CmArray array(std::int32_t(random() % 30), CmArray::kDoubling);
        addEach(array, held);
        CmArray other;
        addEach(other, added);
        const std::int32_t capacity = array.size();

        ASSERT_TRUE(array.mergeSorted(other));
        std::vector<CmObject*> expected;
        // Added numbers are listed first because a stable sort keeps that order among equal keys,
        // which gives the new-before-old rule of mergeSorted.
        for (const auto* part : { &added, &held })
            for (const auto& number : *part)
                expected.push_back(number.get());
        std::stable_sort(expected.begin(), expected.end(),
            [](CmObject* a, CmObject* b) { return static_cast<Number*>(a)->key() < static_cast<Number*>(b)->key(); });
        ASSERT_EQ(pointersOf(array), expected) << "round " << round;
        EXPECT_EQ(array.size(), std::max<std::int32_t>(capacity, std::int32_t(held.size() + added.size())))
            << "grown to exactly what is needed";
    }
}

TEST(CmArraySorting, MergedElementsEnterByTheMode)
{
    const auto added = numbers({ 1, 3 });
    CmArray other;
    addEach(other, added);
    CmArray sharing;
    sharing.setOwnership(Ownership::Share);
    // The temporary vector is gone after this statement, so the 2 lives on through the array's own
    // reference; Share must therefore be set before.
    addEach(sharing, numbers({ 2 }));
    EXPECT_TRUE(sharing.mergeSorted(other));
    // One reference is held by the vector and one by the sharing array. The self-merge below adds
    // a second entry for the same object and raises the count to 3.
    EXPECT_EQ(countOf(added[0]), 2u);
    EXPECT_TRUE(sharing.mergeSorted(sharing)) << "merging itself doubles every element";
    EXPECT_EQ(rowOf(sharing), "1.0 1.0 2.0 2.0 3.1 3.1");
    EXPECT_EQ(countOf(added[0]), 3u);
}

TEST(CmArraySorting, SortOrdersByCompare)
{
    std::mt19937 random(7);
    int nextTag = 0;
    auto made = sortedRandomNumbers(random, 40, nextTag);
    std::shuffle(made.begin(), made.end(), random);
    CmArray array;
    addEach(array, made);
    array.sort();
    // Only neighbours are compared, which leaves the order among equal keys open; the count
    // afterwards shows that no element was lost or doubled.
    for (std::int32_t i = 1; i < array.count(); ++i)
        EXPECT_LE(array.at(i - 1)->compare(array.at(i)), 0) << i;
    EXPECT_EQ(array.count(), 40);
}
