/*
 * Checks how the array containers count references in each ownership mode, running the same tests
 * on CmArray and CmOrderedArray. The fixture holds one reference to each of four numbers, so a
 * count above 1 shows what the containers hold, and a return to 1 shows that they gave it back.
 * The tests follow the counts through adding, removal, capacity cuts, copying, assignment and
 * destruction.
 */
#include "objects/detail/ArrayContainer.h"

#include "objects/CmArray.h"
#include "objects/CmOrderedArray.h"
#include "tests/core/ReferenceCount.h"
#include "tests/objects/ObjectRows.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// The reference a container holds per element in each mode.
std::uint32_t heldIn(Ownership mode)
{
    return mode == Ownership::None ? 0 : 1;
}

template <typename Array> class ArrayOwnership : public ::testing::Test {
protected:
    // One reference each, held here; keys 1 to 4 keep the ordered array in this order too.
    std::vector<IPtr<Number>> elements = numbers({ 1, 2, 3, 4 });

    // Gives all four counts in element order, so one comparison also catches a change to an
    // element that should have been left alone.
    std::vector<std::uint32_t> counts() const
    {
        std::vector<std::uint32_t> result;
        for (const auto& element : elements)
            result.push_back(countOf(element));
        return result;
    }
};

using ArrayClasses = ::testing::Types<CmArray, CmOrderedArray>;
TYPED_TEST_SUITE(ArrayOwnership, ArrayClasses);

constexpr Ownership kModes[] = { Ownership::None, Ownership::Adopt, Ownership::Share };

} // namespace

TYPED_TEST(ArrayOwnership, EachModeTakesAndGivesBackItsReferences)
{
    for (Ownership mode : kModes) {
        SCOPED_TRACE(static_cast<int>(mode));
        // The fixture's reference plus the container's: 1 for None, 2 for Adopt and Share.
        const std::uint32_t held = 1 + heldIn(mode);
        {
            TypeParam array(0, TypeParam::kDoubling);
            array.setOwnership(mode);
            // The base class depends on the template parameter, so its members are found only
            // through this->.
            addEach(array, this->elements);
            EXPECT_EQ(this->counts(), std::vector<std::uint32_t>(4, held)) << "after add";

            EXPECT_TRUE(array.remove(this->elements[0]));
            // With elements[0] gone, index 0 is elements[1]; elements[2] and elements[3] remain.
            EXPECT_TRUE(array.removeAt(0));
            EXPECT_EQ(this->counts(), (std::vector<std::uint32_t> { 1, 1, held, held })) << "after removals";

            // Cutting the storage below the count drops the elements at the end, here elements[3],
            // and gives back their references.
            EXPECT_TRUE(array.setCapacity(1));
            EXPECT_EQ(array.size(), 1);
            EXPECT_EQ(rowOf(array), "3.2");
            EXPECT_EQ(this->counts(), (std::vector<std::uint32_t> { 1, 1, held, 1 })) << "after the capacity cut";

            {
                const TypeParam copy(array);
                EXPECT_EQ(copy.getOwnership(), mode);
                EXPECT_EQ(rowOf(copy), "3.2");
                EXPECT_EQ(copy.containsInstance(this->elements[2]), mode != Ownership::Adopt)
                    << "an adopting copy holds clones";
                // Only a sharing copy adds a reference to the original: 3 for Share, against 2 for
                // Adopt, whose copy has clones, and 1 for None.
                EXPECT_EQ(countOf(this->elements[2]), held + (mode == Ownership::Share ? 1 : 0));
            }
            EXPECT_EQ(countOf(this->elements[2]), held) << "after the copy's end";

            array.removeAll();
            EXPECT_EQ(array.size(), 1) << "removeAll keeps the storage";
            EXPECT_EQ(this->counts(), std::vector<std::uint32_t>(4, 1)) << "after removeAll";

            addEach(array, std::vector { this->elements[1] });
            auto iterator = array.newIterator();
            EXPECT_TRUE(array.removeAt(*iterator));
            EXPECT_EQ(countOf(this->elements[1]), 1u) << "after removal at the iterator";

            // The storage has one place left from the cut, so the second element makes the array
            // grow before the capacity of 0 empties it.
            addEach(array, std::vector { this->elements[1], this->elements[3] });
            EXPECT_TRUE(array.setCapacity(0));
            EXPECT_EQ(array.size(), 0);
            EXPECT_EQ(this->counts(), std::vector<std::uint32_t>(4, 1)) << "after freeing the storage";

            // Refills the array so that its destructor has references to give back.
            addEach(array, this->elements);
        }
        EXPECT_EQ(this->counts(), std::vector<std::uint32_t>(4, 1)) << "after destruction";
    }
}

TYPED_TEST(ArrayOwnership, AssignReleasesWhatWasHeldAndCopiesTheOther)
{
    for (Ownership mode : kModes) {
        SCOPED_TRACE(static_cast<int>(mode));
        // Three places and a growth of 0 make a fixed array; the target starts with other settings
        // in size, growth and ownership, so each one taken over shows.
        TypeParam source(3, 0);
        source.setOwnership(mode);
        addEach(source, std::vector { this->elements[2], this->elements[3] });
        TypeParam target(0, 1);
        target.setOwnership(Ownership::Share);
        addEach(target, std::vector { this->elements[0] });

        target.assign(source);
        // The target's earlier element was given back, leaving the fixture's reference alone.
        EXPECT_EQ(countOf(this->elements[0]), 1u);
        EXPECT_EQ(target.getOwnership(), mode);
        EXPECT_EQ(target.size(), 3);
        EXPECT_EQ(rowOf(target), "3.2 4.3");
        target.assign(target);
        EXPECT_EQ(rowOf(target), "3.2 4.3") << "assigning itself changes nothing";

        // Fills the third and last place, so the next add has to be refused.
        addEach(target, std::vector { this->elements[0] });
        EXPECT_FALSE(target.add(this->elements[1])) << "the source's fixed capacity of 3 was taken over";
    }
}

TYPED_TEST(ArrayOwnership, FullFixedArrayRefusesWithoutTakingAReference)
{
    TypeParam array(2, 0);
    array.setOwnership(Ownership::Share);
    addEach(array, std::vector { this->elements[0], this->elements[1] });
    // A full array with no growth must refuse before it touches the count, or elements[2] would
    // keep a reference that nobody gives back.
    EXPECT_FALSE(array.add(this->elements[2]));
    EXPECT_FALSE(array.add(nullptr));
    EXPECT_EQ(array.count(), 2);
    EXPECT_EQ(array.size(), 2);
    EXPECT_EQ(countOf(this->elements[2]), 1u);
}
