/*
 * Exercises TArray's growth policy, index limits, removal, element lifetime and iteration. The
 * constructor takes an initial capacity and a growth step, and add and insertAt return false when
 * the array may not grow. Reads outside the range give a reference to one shared empty element, so
 * many checks compare addresses rather than values. The FObject tests count references to show
 * that growing, copying and removing neither leak nor release twice.
 */
#include "core/containers/TArray.h"
#include "core/base/FObject.h"
#include "core/base/IPtr.h"

#include "tests/core/ContainerChecks.h"
#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::countOf;
using TestSupport::elementsOf;

namespace {

// Starts from capacity 0 and records the capacity whenever an add changes it, so the result is the
// sequence of growth steps. The number of adds must exceed the next-to-last capacity for the last
// one to appear: with step 3, the seventh add moves 6 to 9.
std::vector<std::int32_t> capacitiesWhileAdding(std::int32_t growthStep, int adds)
{
    TArray<int> array(0, growthStep);
    std::vector<std::int32_t> capacities;
    for (int i = 0; i < adds; ++i) {
        EXPECT_TRUE(array.add(i));
        if (capacities.empty() || capacities.back() != array.capacity())
            capacities.push_back(array.capacity());
    }
    return capacities;
}

} // namespace

TEST(TArray, GrowsByItsStepOrByDoubling)
{
    EXPECT_EQ(capacitiesWhileAdding(10, 11), (std::vector<std::int32_t> { 10, 20 }));
    // Doubling zero would stay at zero, so an empty array starts with 10 slots and doubles from
    // there: adds 11 and 21 bring 20 and 40.
    EXPECT_EQ(capacitiesWhileAdding(TArray<int>::kDoubling, 21), (std::vector<std::int32_t> { 10, 20, 40 }));
    EXPECT_EQ(capacitiesWhileAdding(3, 7), (std::vector<std::int32_t> { 3, 6, 9 }));

    // With a non-zero initial capacity, doubling starts from that value and not from 10.
    TArray<int> doubling(4, TArray<int>::kDoubling);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(doubling.add(i));
    EXPECT_EQ(doubling.capacity(), 8);
}

TEST(TArray, ArrayThatMayNotGrowRefusesTheAddWhenFull)
{
    // Zero forbids growth, and so do negative steps other than kDoubling.
    for (std::int32_t step : { 0, -2, -100 }) {
        TArray<int> array(2, step);
        EXPECT_TRUE(array.add(1));
        EXPECT_TRUE(array.add(2));
        EXPECT_FALSE(array.add(3)) << "step " << step;
        // A refused insert must leave the elements unshifted, which the content check below
        // confirms.
        EXPECT_FALSE(array.insertAt(0, 3)) << "step " << step;
        EXPECT_EQ(elementsOf(array), (std::vector<int> { 1, 2 }));
        EXPECT_EQ(array.capacity(), 2);
    }
}

TEST(TArray, InsertAtTakesIndicesFromZeroToTheCount)
{
    TArray<std::string> array;
    EXPECT_TRUE(array.insertAt(0, "b"));
    EXPECT_TRUE(array.insertAt(1, "d")); // at the count: appends
    EXPECT_TRUE(array.insertAt(0, "a"));
    EXPECT_TRUE(array.insertAt(2, "c"));
    EXPECT_FALSE(array.insertAt(5, "x")); // count + 1
    EXPECT_FALSE(array.insertAt(-1, "x"));
    EXPECT_EQ(elementsOf(array), (std::vector<std::string> { "a", "b", "c", "d" }));
}

TEST(TArray, AddingAnElementOfTheArrayItselfSurvivesGrowth)
{
    // Capacity 1 and step 1 force the second and third elements to reallocate.
    TArray<std::string> array(1, 1);
    EXPECT_TRUE(array.add(std::string(100, 'x'))); // long enough to live on the heap
    EXPECT_TRUE(array.add(array.at(0))); // grows while the argument refers into the old slots
    // Here the argument also lies in the range being shifted up, so its value has to be secured
    // before the slots move.
    EXPECT_TRUE(array.insertAt(0, array.at(1)));
    EXPECT_EQ(elementsOf(array), std::vector<std::string>(3, std::string(100, 'x')));
}

TEST(TArray, AtAndLookupAnswerTheEmptyElementOutsideTheArray)
{
    TArray<std::string> array;
    EXPECT_TRUE(array.add("a"));
    EXPECT_TRUE(array.add("b"));
    EXPECT_EQ(array.at(0), "a");
    EXPECT_EQ(array.at(1), "b");
    // Comparing addresses proves that the shared empty element came back, and not just some empty
    // string.
    EXPECT_EQ(&array.at(-1), &array.emptyElement());
    EXPECT_EQ(&array.at(2), &array.emptyElement());
    EXPECT_EQ(&array.lookup("z"), &array.emptyElement());
    EXPECT_EQ(array.lookup("b"), "b");
    EXPECT_TRUE(array.contains("a"));
    EXPECT_FALSE(array.contains("z"));
    EXPECT_EQ(array.emptyElement(), "");
}

TEST(TArray, RemovalShiftsDownAndFindsTheFirstEqualElement)
{
    TArray<int> array;
    for (int value : { 7, 8, 7, 9 })
        EXPECT_TRUE(array.add(value));
    EXPECT_EQ(array.indexOf(7), 0);
    EXPECT_EQ(array.countEqual(7), 2);
    EXPECT_TRUE(array.remove(7));
    EXPECT_EQ(elementsOf(array), (std::vector<int> { 8, 7, 9 }));
    EXPECT_FALSE(array.remove(42));
    EXPECT_TRUE(array.removeAt(2));
    // After the first removal the count is 2, so index 2 is now outside the array.
    EXPECT_FALSE(array.removeAt(2));
    EXPECT_FALSE(array.removeAt(-1));
    EXPECT_EQ(elementsOf(array), (std::vector<int> { 8, 7 }));

    // The capacity is noted before removeAll, which returns how many elements it removed and
    // leaves the slots for reuse.
    const std::int32_t capacity = array.capacity();
    EXPECT_EQ(array.removeAll(), 2);
    EXPECT_TRUE(array.isEmpty());
    EXPECT_EQ(array.capacity(), capacity) << "removal keeps the slots";
    EXPECT_FALSE(array.remove(8));
}

TEST(TArray, IPtrElementsHoldOneReferenceEachAndAreReleasedOnceOnRemoval)
{
    auto a = makeObject<FObject>(), b = makeObject<FObject>(), c = makeObject<FObject>();
    {
        // Capacity goes 0, 2, 4, so the third add moves two held references into new slots.
        TArray<IPtr<FObject>> array(0, 2);
        for (FObject* object : { a.get(), b.get(), c.get() })
            EXPECT_TRUE(array.add(object)); // growth copies the elements over
        // One reference belongs to the local pointer and one to the array. A higher count would
        // mean the old slots were not released after growth.
        EXPECT_EQ(countOf(a), 2u);
        EXPECT_EQ(countOf(c), 2u);

        EXPECT_TRUE(array.removeAt(0));
        EXPECT_EQ(countOf(a), 1u);
        EXPECT_EQ(array.at(0), b.get());
        EXPECT_EQ(array.at(1), c.get());
        // For pointer elements the empty element is null, and index 2 is now past the end.
        EXPECT_EQ(array.at(2), nullptr);

        TArray<IPtr<FObject>> copy(array);
        // The local, the array and the copy hold one reference each.
        EXPECT_EQ(countOf(b), 3u);
        EXPECT_EQ(copy.growthStep(), 2);
        EXPECT_EQ(elementsOf(copy), elementsOf(array));
        // Removing c from the original leaves two references, the local and the copy, so the copy
        // owns its elements separately.
        EXPECT_TRUE(array.remove(c.get()));
        EXPECT_EQ(countOf(c), 2u);
    }
    EXPECT_EQ(countOf(a), 1u);
    EXPECT_EQ(countOf(b), 1u);
    EXPECT_EQ(countOf(c), 1u);
}

TEST(TArray, DestructionReleasesTheLastSlotFirst)
{
    // Declared outside the inner scope because the recorders write to it while the array is being
    // destroyed.
    std::vector<int> order;
    class Recorder : public FObject {
    public:
        Recorder(std::vector<int>& order, int id)
            : m_order(order)
            , m_id(id)
        { }
        ~Recorder() override { m_order.push_back(m_id); }

    private:
        std::vector<int>& m_order;
        int m_id;
    };
    {
        TArray<IPtr<Recorder>> array;
        for (int id = 1; id <= 3; ++id)
            EXPECT_TRUE(array.add(makeObject<Recorder>(order, id)));
    }
    EXPECT_EQ(order, (std::vector<int> { 3, 2, 1 }));
}

TEST(TArray, IteratorWalksBothWaysAndStopsAtTheEnds)
{
    TArray<std::string> array;
    EXPECT_TRUE(array.add("a"));
    EXPECT_TRUE(array.add("b"));
    auto iterator = array.newIterator();
    EXPECT_FALSE(iterator->done());
    EXPECT_EQ(iterator->current(), "a");
    EXPECT_EQ(iterator->next(), "a");
    EXPECT_EQ(iterator->next(), "b");
    EXPECT_TRUE(iterator->done());
    // At the end, next returns the empty element and leaves the position unchanged, so repeated
    // calls stay in range.
    EXPECT_EQ(&iterator->next(), &array.emptyElement());
    EXPECT_EQ(&iterator->current(), &array.emptyElement());
    EXPECT_TRUE(iterator->done()) << "next at the end does not move";

    // previous returns the element at the position and then steps back, so the walk starts on the
    // last element itself.
    iterator->last();
    EXPECT_EQ(iterator->previous(), "b");
    EXPECT_EQ(iterator->previous(), "a");
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(&iterator->previous(), &array.emptyElement());
    // first makes an iterator usable again after it has run off either end.
    iterator->first();
    EXPECT_EQ(iterator->current(), "a");

    TArray<std::string> empty;
    auto none = empty.newIterator();
    EXPECT_TRUE(none->done());
    // An empty array has no last element, so last must leave the iterator done.
    none->last();
    EXPECT_TRUE(none->done());
}

TEST(TArray, RemoveCurrentRemovesTheFirstEqualElement)
{
    TArray<int> array;
    for (int value : { 5, 6, 5 })
        EXPECT_TRUE(array.add(value));
    auto iterator = array.newIterator();
    iterator->last();
    // The iterator stands on the 5 at index 2, but removal goes by value and takes the 5 at index
    // 0. Removing its own element would have left 5, 6.
    EXPECT_TRUE(array.removeCurrent(*iterator));
    EXPECT_EQ(elementsOf(array), (std::vector<int> { 6, 5 }));
}

TEST(TArray, NewContainerIsAnEmptyArrayWithDefaultConfiguration)
{
    TArray<int> array(50, 64);
    EXPECT_TRUE(array.add(1));
    auto fresh = array.newContainer();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->isEmpty());
    // Neither the 50 slots nor the step of 64 carries over; the new array starts at 0 and its
    // first add allocates 10.
    EXPECT_EQ(fresh->capacity(), 0);
    EXPECT_TRUE(fresh->add(3));
    EXPECT_TRUE(fresh->add(2));
    EXPECT_EQ(elementsOf(*fresh), (std::vector<int> { 3, 2 })) << "insertion order, like its origin";
    EXPECT_EQ(fresh->capacity(), 10);
}
