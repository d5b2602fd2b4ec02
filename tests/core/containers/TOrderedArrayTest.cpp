/*
 * Checks that TOrderedArray keeps its elements sorted and that equal elements stay in the order
 * they were added. Prioritised compares by priority alone, so its names reveal which of several
 * equal elements sits where, and namesOf joins them into one comparable string. Insertion, search
 * and removal are each checked against this order, the longest run using std::stable_sort as the
 * model.
 */
#include "core/containers/TOrderedArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Ordered and compared by priority only, like the init procedures' sorter.
struct Prioritised {
    int priority = 0;
    // Takes no part in the comparisons, which is why a lookup such as indexOf({ 7, "" }) matches
    // any element of priority 7.
    std::string name;

    friend bool operator==(const Prioritised& a, const Prioritised& b) { return a.priority == b.priority; }
    friend bool operator<(const Prioritised& a, const Prioritised& b) { return a.priority < b.priority; }
};

std::string namesOf(const TOrderedArray<Prioritised>& array)
{
    std::string names;
    for (std::int32_t i = 0; i < array.count(); ++i)
        names += array.at(i).name;
    return names;
}

} // namespace

TEST(TOrderedArray, EqualElementsKeepTheirInsertionOrder)
{
    TOrderedArray<Prioritised> array;
    for (const Prioritised& p : { Prioritised { 50, "A" }, { 0, "B" }, { 50, "C" }, { 0, "D" } })
        EXPECT_TRUE(array.add(p));
    EXPECT_EQ(namesOf(array), "BDAC");
}

TEST(TOrderedArray, InsertIndexIsAfterEveryElementNotGreater)
{
    TOrderedArray<int> array;
    EXPECT_EQ(array.insertIndex(5), 0);
    for (int value : { 10, 20, 20, 30 })
        EXPECT_TRUE(array.add(value));
    // The index is the number of elements not greater than the value: in 10, 20, 20, 30 the value
    // 20 goes to 3, behind both equal ones, and 15 goes to 1.
    const struct {
        int value;
        std::int32_t index;
    } cases[] = { { 5, 0 }, { 10, 1 }, { 15, 1 }, { 20, 3 }, { 25, 3 }, { 30, 4 }, { 99, 4 } };
    for (const auto& c : cases)
        EXPECT_EQ(array.insertIndex(c.value), c.index) << c.value;
}

TEST(TOrderedArray, IndexOfFindsTheFirstOfSeveralEqualElements)
{
    for (int size : { 1, 2, 3, 4, 5, 9, 40 }) {
        TOrderedArray<Prioritised> array;
        for (int i = 0; i < size; ++i)
            EXPECT_TRUE(array.add({ i % 3, std::to_string(i) }));
        // Sizes 1 and 2 do not contain all three priorities, hence the second bound.
        for (int priority = 0; priority < 3 && priority < size; ++priority) {
            const std::int32_t index = array.indexOf({ priority, "" });
            ASSERT_GE(index, 0) << size;
            EXPECT_EQ(array.at(index).name, std::to_string(priority)) << "size " << size;
            EXPECT_TRUE(index == 0 || array.at(index - 1).priority < priority);
        }
        EXPECT_EQ(array.indexOf({ 7, "" }), -1);
        EXPECT_EQ(array.indexOf({ -1, "" }), -1);
    }
    EXPECT_EQ(TOrderedArray<int>().indexOf(1), -1);
}

TEST(TOrderedArray, StaysSortedAndStableAgainstTheStandardStableSort)
{
    std::mt19937 random(1234);
    std::vector<Prioritised> inserted;
    TOrderedArray<Prioritised> array(0, TOrderedArray<Prioritised>::kDoubling);
    for (int i = 0; i < 500; ++i) {
        // The comma ends each name, so that the joined text is unambiguous: "1" and "12" cannot
        // read like "11" and "2".
        Prioritised p { static_cast<int>(random() % 20), std::to_string(i) + "," };
        inserted.push_back(p);
        EXPECT_TRUE(array.add(p));
    }
    std::stable_sort(inserted.begin(), inserted.end());
    std::string expected;
    for (const auto& p : inserted)
        expected += p.name;
    EXPECT_EQ(namesOf(array), expected);

    // Removal takes the first of the equal ones and keeps the rest in order.
    EXPECT_TRUE(array.remove({ 7, "" }));
    const auto firstSeven = std::find_if(inserted.begin(), inserted.end(), [](auto& p) { return p.priority == 7; });
    // The erase needs an element of priority 7 among the 500 draws. The fixed seed repeats the
    // same draws on every run; a changed seed or range must still produce one.
    inserted.erase(firstSeven);
    expected.clear();
    for (const auto& p : inserted)
        expected += p.name;
    EXPECT_EQ(namesOf(array), expected);
}

TEST(TOrderedArray, NewContainerIsOrderedToo)
{
    TOrderedArray<int> array;
    auto fresh = array.newContainer();
    for (int value : { 3, 1, 2 })
        EXPECT_TRUE(fresh->add(value));
    EXPECT_EQ(fresh->at(0), 1);
    EXPECT_EQ(fresh->at(2), 3);
}
