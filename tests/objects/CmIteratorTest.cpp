/*
 * Checks the stepping, seeking and searching that iterators offer on top of their basic moves,
 * using a small list of five numbers. Running off either end leaves the iterator done, and from
 * there no step leads back; first or last puts it on an element again.
 */
#include "objects/CmIterator.h"

#include "tests/objects/ObjectRows.h"
#include "tests/objects/WalkList.h"

#include <gtest/gtest.h>

#include <limits>

using namespace TestSupport;

namespace {

class CmIteratorDefaults : public ::testing::Test {
protected:
    void SetUp() override { addEach(list, elements); }

    // Key 1 appears at indexes 0, 2 and 4 as separate objects, which the searches by equality rely
    // on. Declared before the list, the numbers outlive it.
    std::vector<IPtr<Number>> elements = numbers({ 1, 2, 1, 3, 1 });
    WalkList list;
};

} // namespace

TEST_F(CmIteratorDefaults, AdvanceAndRetreatStepAndStopAtTheEnds)
{
    const auto iterator = list.newIterator();
    EXPECT_EQ(iterator->advance(0), elements[0].get()) << "no steps: the current element, not moved";
    EXPECT_EQ(iterator->advance(-3), elements[0].get());
    EXPECT_EQ(iterator->advance(2), elements[2].get());
    EXPECT_EQ(iterator->retreat(1), elements[1].get());
    EXPECT_EQ(iterator->advance(10), nullptr);
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->retreat(1), nullptr) << "past the end nothing steps back";

    iterator->first();
    // The step count is far beyond the five elements, so the stepping has to end at done and not
    // count down to zero.
    EXPECT_EQ(iterator->advance(std::numeric_limits<std::int32_t>::max()), nullptr) << "stops stepping once done";
    iterator->last();
    // From index 4 four steps reach index 0; one more leaves the list.
    EXPECT_EQ(iterator->retreat(4), elements[0].get());
    EXPECT_EQ(iterator->retreat(1), nullptr);
}

TEST_F(CmIteratorDefaults, SeekFindsTheIdenticalPointerOnly)
{
    const auto iterator = list.newIterator();
    EXPECT_TRUE(iterator->seek(elements[3]));
    EXPECT_EQ(iterator->current(), elements[3].get());

    const IPtr<Number> equalButOther = newNumber(3);
    EXPECT_TRUE(iterator->seek(equalButOther)) << "seek answers true even when it finds nothing";
    EXPECT_TRUE(iterator->done());
    EXPECT_TRUE(iterator->seek(nullptr));
    EXPECT_TRUE(iterator->done());
}

TEST_F(CmIteratorDefaults, FindNextAndPreviousStopJustPastEachMatch)
{
    const IPtr<Number> one = newNumber(1, 99);
    const auto iterator = list.newIterator();
    // A match at index 0 leaves the iterator on index 1, so repeated calls give 0, 2 and 4 without
    // finding the same element twice. findPrevious mirrors this from the end.
    EXPECT_EQ(iterator->findNext(one), elements[0].get());
    EXPECT_EQ(iterator->current(), elements[1].get());
    EXPECT_EQ(iterator->findNext(one), elements[2].get());
    EXPECT_EQ(iterator->findNext(one), elements[4].get());
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->findNext(one), nullptr);

    iterator->last();
    EXPECT_EQ(iterator->findPrevious(one), elements[4].get());
    EXPECT_EQ(iterator->current(), elements[3].get());
    EXPECT_EQ(iterator->findPrevious(one), elements[2].get());
    EXPECT_EQ(iterator->findPrevious(one), elements[0].get());
    EXPECT_TRUE(iterator->done());

    iterator->first();
    EXPECT_EQ(iterator->findNext(newNumber(7)), nullptr);
    EXPECT_TRUE(iterator->done());
}
