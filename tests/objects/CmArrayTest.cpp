/*
 * Tests the array's growth, indexed access, lookups, iteration, copying and archive format through
 * its public calls. The helpers at the top do the measuring: one records the capacities an array
 * passes through, another finds its growth step by filling a copy until it has to grow. In these
 * tests size() is the capacity and count() the number of elements held. Order and identity are
 * checked through rowOf, which prints an element as key.tag, so that elements with equal keys can
 * still be told apart by the position numbers() gave them.
 */
#include "objects/CmArray.h"

#include "core/base/ClassFactory.h"
#include "tests/core/ReferenceCount.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/objects/ObjectRows.h"

#include <gtest/gtest.h>

#include <limits>

using namespace TestSupport;

namespace {

// Equal to every object: shows whose isEqual a lookup asks.
class EqualToAll : public CmObject {
public:
    bool isEqual(const CmObject*) const override { return true; }
};

// The capacities an adopting array passes through while new elements are added one by one, until
// an add fails or count adds were made.
std::vector<std::int32_t> capacitiesWhileAdding(CmArray& array, int count)
{
    std::vector<std::int32_t> capacities { array.size() };
    for (int i = 0; i < count; ++i) {
        IPtr<Number> number = newNumber(i);
        if (!array.add(number))
            break;
        // A successful add took over the reference, so the local pointer gives it up without
        // releasing it. After a failed add the loop has already ended and the pointer still
        // releases the number.
        static_cast<void>(number.take());
        if (array.size() != capacities.back())
            capacities.push_back(array.size());
    }
    return capacities;
}

// The step by which the array grows from full, measured on a copy (which keeps capacity and step).
std::int32_t growthStepOf(const CmArray& array)
{
    CmArray probe(array);
    // Sharing releases the clones of an adopting copy just as adopting does, and keeps a reference
    // of its own to each filler. A probe that takes none never touches its fillers again.
    if (probe.getOwnership() == Ownership::Adopt)
        probe.setOwnership(Ownership::Share);
    while (probe.count() < probe.size())
        EXPECT_TRUE(probe.add(newNumber(0)));
    const std::int32_t full = probe.size();
    // The array is full here, so this add has to grow it. With capacity 5 and step 3 the sixth add
    // gives size 8, and 8 - 5 = 3. A fixed-size array refuses the add, which is answered as 0.
    return probe.add(newNumber(0)) ? probe.size() - full : 0;
}

IPtr<CmArray> adoptingArray(std::int32_t capacity, std::int32_t delta)
{
    auto array = makeObject<CmArray>(capacity, delta);
    // Set while the array is still empty, so that the mode holds for every element added later.
    array->setOwnership(Ownership::Adopt);
    return array;
}

} // namespace

TEST(CmArray, GrowsByItsStep)
{
    // With step 10 the 1st, 11th and 21st adds grow the array: 0, 10, 20, 30. Doubling goes from 0
    // to 10 first and then to 20 and 40; from 3 it gives 6 at the fourth add and 12 at the
    // seventh. A step of 0 or below fixes the size, so the third add to capacity 2 fails and the
    // count stays 2. A negative capacity counts as 0.
    const struct {
        std::int32_t capacity;
        std::int32_t delta;
        int adds;
        std::vector<std::int32_t> capacities;
        std::int32_t count;
    } cases[] = {
        { 0, CmArray::kDoubling, 25, { 0, 10, 20, 40 }, 25 },
        { 0, 10, 25, { 0, 10, 20, 30 }, 25 },
        { 3, CmArray::kDoubling, 7, { 3, 6, 12 }, 7 },
        { 2, 0, 5, { 2 }, 2 },
        { 2, -5, 5, { 2 }, 2 },
        { -4, 1, 2, { 0, 1, 2 }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " delta " << c.delta);
        const IPtr<CmArray> array = adoptingArray(c.capacity, c.delta);
        EXPECT_EQ(capacitiesWhileAdding(*array, c.adds), c.capacities);
        EXPECT_EQ(array->count(), c.count);
    }
}

TEST(CmArray, InsertsAndReplacesWithinTheElementsOnly)
{
    const auto elements = numbers({ 1, 2, 3, 4, 5 });
    CmArray array(2, 1);
    EXPECT_TRUE(array.insertAt(0, elements[1]));
    EXPECT_TRUE(array.insertAt(0, elements[0]));
    // An index equal to the count appends, and this third element also makes the array grow past
    // its capacity of 2.
    EXPECT_TRUE(array.insertAt(2, elements[3]));
    // The new element takes index 2 and pushes the 4 on to index 3.
    EXPECT_TRUE(array.insertBefore(elements[3], elements[2]));
    EXPECT_EQ(rowOf(array), "1.0 2.1 3.2 4.3");
    // With four elements, index 5 would leave a gap at 4.
    EXPECT_FALSE(array.insertAt(5, elements[4]));
    EXPECT_FALSE(array.insertAt(-1, elements[4]));
    EXPECT_FALSE(array.insertAt(0, nullptr));
    EXPECT_FALSE(array.insertBefore(newNumber(9), elements[4]));
    EXPECT_FALSE(array.insertBefore(nullptr, elements[4]));

    EXPECT_TRUE(array.replaceAt(3, elements[4]));
    EXPECT_EQ(rowOf(array), "1.0 2.1 3.2 5.4");
    // Index 4 equals the count: insertAt would append there, but there is no element to replace.
    EXPECT_FALSE(array.replaceAt(4, elements[3]));
    EXPECT_FALSE(array.replaceAt(-1, elements[3]));
    EXPECT_FALSE(array.replaceAt(0, nullptr));
    EXPECT_EQ(rowOf(array), "1.0 2.1 3.2 5.4");
}

TEST(CmArray, ReplacingAnElementWithItselfKeepsIt)
{
    CmArray array;
    array.setOwnership(Ownership::Share);
    Number* only = new Number(7);
    ASSERT_TRUE(array.add(only));
    only->release(); // the array holds the one reference left
    // The old and the new element are the same object with a single reference. Releasing the old
    // one before taking a reference to the new one would destroy it in between.
    EXPECT_TRUE(array.replaceAt(0, only));
    EXPECT_EQ(countOf(only), 1u);
    EXPECT_EQ(rowOf(array), "7.0");
}

TEST(CmArray, LookupsAskEachElementAndRemoveFindsThePointer)
{
    const auto elements = numbers({ 1, 2, 1 });
    CmArray array;
    addEach(array, elements);
    // Equal by key to the elements at 0 and 2, yet the same object as neither.
    const IPtr<Number> one = newNumber(1, 9);

    EXPECT_EQ(array.indexOf(one), 0);
    EXPECT_EQ(array.find(one), elements[0].get());
    EXPECT_TRUE(array.contains(one));
    EXPECT_EQ(array.countEqual(one), 2);
    // The pointer decides, so the later 1 is found at index 2, where indexOf would stop at index
    // 0.
    EXPECT_EQ(array.indexOfInstance(elements[2]), 2);
    EXPECT_EQ(array.indexOfInstance(one), -1);
    EXPECT_FALSE(array.containsInstance(one));
    EXPECT_EQ(array.indexOf(nullptr), -1);
    EXPECT_EQ(CmArray().indexOf(one), -1);

    const IPtr<CmObject> all = makeObject<EqualToAll>();
    EXPECT_EQ(array.find(all), nullptr) << "each element's isEqual decides";
    EXPECT_EQ(array.countEqual(all), 0);

    EXPECT_FALSE(array.remove(one)) << "an equal object is not the element";
    // Takes out the second 1 by address; the equal element at index 0 stays, as the tag 0 in the
    // row shows.
    EXPECT_TRUE(array.remove(elements[2]));
    EXPECT_EQ(rowOf(array), "1.0 2.1");
    EXPECT_FALSE(array.removeAt(2));
    EXPECT_FALSE(array.removeAt(-1));
}

TEST(CmArray, SwapAndSort)
{
    const auto elements = numbers({ 3, 1, 2 });
    CmArray array;
    addEach(array, elements);
    EXPECT_TRUE(array.swap(0, 2));
    EXPECT_EQ(rowOf(array), "2.2 1.1 3.0");
    EXPECT_TRUE(array.swap(1, 1));
    EXPECT_FALSE(array.swap(0, 3)) << "an index equal to the count";
    EXPECT_FALSE(array.swap(-1, 0));
    array.sort();
    EXPECT_EQ(rowOf(array), "1.1 2.2 3.0");
    // compareSlots gets the addresses of two slots, as a qsort callback does, and not the objects
    // themselves. Slot 0 holds key 1 and slot 1 holds key 3.
    CmObject* const slots[] = { elements[1], elements[0] };
    EXPECT_LT(CmArray::compareSlots(&slots[0], &slots[1]), 0);
    EXPECT_GT(CmArray::compareSlots(&slots[1], &slots[0]), 0);
    EXPECT_EQ(CmArray::compareSlots(&slots[0], &slots[0]), 0);
}

TEST(CmArray, IteratorMovesDirectlyAndHoldsOnlyAnIndex)
{
    const auto elements = numbers({ 1, 2, 3 });
    CmArray array;
    addEach(array, elements);
    const auto iterator = array.newIterator();

    // previous answers the element it stands on and then steps back, so the first element is
    // returned and the index becomes -1.
    EXPECT_EQ(iterator->previous(), elements[0].get());
    EXPECT_TRUE(iterator->done()) << "stepping back from the first element";
    // A next from before the start answers null and does not move, otherwise the advance by 3
    // below would not land on index 2.
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_EQ(iterator->advance(3), elements[2].get()) << "from index -1 straight to 2";
    iterator->first();
    // The index goes from 0 to 5 and stays there, so the retreat by 4 lands on index 1.
    EXPECT_EQ(iterator->advance(5), nullptr);
    EXPECT_EQ(iterator->retreat(4), elements[1].get()) << "no clamping: back from past the end";
    // From index 1 this sum would already pass the largest 32-bit value, and the second call
    // starts from wherever the first one ended.
    EXPECT_EQ(iterator->advance(std::numeric_limits<std::int32_t>::max()), nullptr);
    EXPECT_EQ(iterator->advance(std::numeric_limits<std::int32_t>::max()), nullptr) << "no overflow";

    iterator->last();
    EXPECT_EQ(iterator->current(), elements[2].get());
    iterator->first();
    iterator->next();
    EXPECT_EQ(array.indexOfIterator(*iterator), 1);
    // Removing index 1 shifts the 3 down from index 2, while the iterator keeps index 1 and so now
    // stands on the 3.
    EXPECT_TRUE(array.removeAt(*iterator));
    EXPECT_EQ(iterator->current(), elements[2].get()) << "the element that moved into the slot";
    // Two elements remain, so next goes from index 1 to 2, which is no element, and the lookup
    // answers -1.
    iterator->last();
    iterator->next();
    EXPECT_EQ(array.indexOfIterator(*iterator), -1);

    CmArray empty;
    const auto emptyIterator = empty.newIterator();
    EXPECT_TRUE(emptyIterator->done());
    emptyIterator->last();
    EXPECT_TRUE(emptyIterator->done());
    EXPECT_EQ(emptyIterator->current(), nullptr);
}

TEST(CmArray, CopiesKeepCapacityAndStep)
{
    const auto elements = numbers({ 1, 2 });
    CmArray source(5, 3);
    addEach(source, elements);

    CmArray copy(source);
    EXPECT_EQ(copy.size(), 5);
    EXPECT_EQ(rowOf(copy), "1.0 2.1");
    EXPECT_EQ(growthStepOf(copy), 3);

    // The cast selects the constructor that takes a CmContainer, which copies the elements but not
    // the capacity 5 or the step 3. The result has capacity 2 and grows by 10.
    CmArray fromContainer(static_cast<const CmContainer&>(source));
    EXPECT_EQ(fromContainer.size(), 2) << "room for the source's elements";
    EXPECT_EQ(growthStepOf(fromContainer), 10);

    const IPtr<CmObject> clone = source.clone();
    ASSERT_STREQ(clone->getClassName(), "CmArray");
    EXPECT_EQ(static_cast<CmArray*>(clone.get())->size(), 5);
    EXPECT_EQ(rowOf(*static_cast<CmArray*>(clone.get())), "1.0 2.1");
}

TEST(CmArray, AppendAllMakesExactlyTheRoomNeeded)
{
    const auto elements = numbers({ 1, 2, 3 });
    CmArray source;
    addEach(source, elements);
    // Full after one element and fixed in size, so a plain add would fail from then on; appendAll
    // still makes room for 1 + 3 = 4.
    CmArray array(1, 0);
    array.setOwnership(Ownership::Share);
    addEach(array, std::vector { elements[0] });

    EXPECT_TRUE(array.appendAll(source));
    EXPECT_EQ(array.size(), 4);
    EXPECT_EQ(rowOf(array), "1.0 1.0 2.1 3.2");
    // One reference belongs to elements and two to the array, which holds the object at index 0
    // and 1; source takes none.
    EXPECT_EQ(countOf(elements[0]), 3u) << "no clones: the array shares the same objects";
    // Appending an array to itself must copy just the elements present at the start, 4 + 4 = 8;
    // following the growing count would not end.
    EXPECT_TRUE(array.appendAll(array));
    EXPECT_EQ(array.count(), 8);
}

TEST(CmArray, NamesAndClassRecord)
{
    const CmArray array;
    EXPECT_STREQ(array.getClassName(), "CmArray");
    // Without the bases only the exact class name matches; with them the names up the parent chain
    // do, but not a class outside it.
    const struct {
        const char* name;
        bool withBases;
        bool answer;
    } cases[] = {
        { "CmArray", false, true },
        { "CmContainer", false, false },
        { "CmContainer", true, true },
        { "CmObject", true, true },
        { "FObject", true, true },
        { "CmOrderedArray", true, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(array.isTypeOf(c.name, c.withBases), c.answer) << c.name;

    EXPECT_EQ(array.getMetaClass()->getParent(), &CmContainer::kMetaClass);
    const IPtr<FUnknown> made = ClassFactory::instance(true)->createByName("CmArray");
    CmArray* madeArray = castObject<CmArray>(made);
    ASSERT_NE(madeArray, nullptr);
    EXPECT_EQ(madeArray->size(), 0);
    EXPECT_EQ(growthStepOf(*adoptingArray(0, 10)), 10);
}

TEST(CmArrayArchive, WritesTheStepBeforeTheContainerRecord)
{
    const auto elements = numbers({ 1, 2 });
    // A doubling array is written as step 10, so the array read back grows by 10 and no longer
    // doubles. Steps 4 and 0 come back unchanged.
    const struct {
        std::int32_t delta;
        std::int32_t written;
        std::int32_t readStep;
    } cases[] = {
        { CmArray::kDoubling, 10, 10 },
        { 4, 4, 4 },
        { 0, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delta);
        CmArray array(2, c.delta);
        array.setOwnership(Ownership::Share);
        addEach(array, elements);
        MemoryArchive archive;
        ASSERT_TRUE(array.writeTo(archive));
        // The record is a 32-bit step, a 16-bit ownership mode, a 32-bit count and then one 32-bit
        // number for each element. A change to this order would make streams already written
        // unreadable.
        std::vector<std::uint8_t> expected;
        appendInt32(expected, c.written);
        appendInt16(expected, static_cast<std::int16_t>(Ownership::Share));
        appendInt32(expected, 2);
        appendInt32(expected, 1);
        appendInt32(expected, 2);
        EXPECT_EQ(archive.bytes(), expected);

        archive.rewind();
        CmArray read(0, 0);
        ASSERT_TRUE(read.readFrom(archive)) << "a fixed-size array makes room for what it reads";
        EXPECT_EQ(rowOf(read), "1.0 2.1");
        EXPECT_EQ(read.getOwnership(), Ownership::Share);
        EXPECT_EQ(growthStepOf(read), c.readStep);
    }
}

TEST(CmArrayArchive, ReadingAppendsAndNeverTrustsTheCount)
{
    const auto elements = numbers({ 1, 2 });
    std::vector<std::uint8_t> bytes;
    appendInt32(bytes, 10);
    appendInt16(bytes, static_cast<std::int16_t>(Ownership::None));
    // The count promises far more than the single element that follows. Room made from it in
    // advance would ask for billions of slots.
    appendInt32(bytes, std::numeric_limits<std::int32_t>::max());
    appendInt32(bytes, 2);
    MemoryArchive archive(bytes, { elements[0], elements[1] });

    CmArray array;
    addEach(array, std::vector { elements[0] });
    // The element read before the stream ended stays in the array, although the call fails.
    EXPECT_FALSE(array.readFrom(archive)) << "the stream ends long before the count";
    EXPECT_EQ(rowOf(array), "1.0 2.1") << "appended to what was there";
    EXPECT_LE(array.size(), 16) << "room only for what arrived";

    // Two bytes are too short for the 32-bit step, so reading fails before the container record
    // and the two elements stay as they were.
    MemoryArchive noStep(std::vector<std::uint8_t> { 10, 0 }, {});
    EXPECT_FALSE(array.readFrom(noStep));
    EXPECT_EQ(array.count(), 2);
}

namespace {

TEST(CmArrayReading, AStepFromTheStreamNeverAllocatesAheadOfTheElements)
{
    const auto element = TestSupport::newNumber(1);
    std::vector<std::uint8_t> bytes;
    TestSupport::appendInt32(bytes, CmArray::kMaxReadDelta);
    TestSupport::appendInt16(bytes, static_cast<std::int16_t>(Ownership::Share));
    TestSupport::appendInt32(bytes, 1);
    TestSupport::appendInt32(bytes, 1);
    TestSupport::MemoryArchive archive(bytes, { element });
    CmArray array;
    ASSERT_TRUE(array.readFrom(archive));
    EXPECT_EQ(array.count(), 1);
    // The capacity stays at 16 although the step is the largest accepted, so room for the elements
    // read does not come from the stream's step.
    EXPECT_EQ(array.size(), 16);

    // The lowest byte comes first, so this makes the step one more than the limit. It works as
    // long as that byte is not 255, since nothing carries into the next one.
    bytes[0] += 1;
    TestSupport::MemoryArchive tooLarge(bytes, { element });
    CmArray refused;
    EXPECT_FALSE(refused.readFrom(tooLarge));
    // A refused step leaves the array empty, even though the element after it could be read.
    EXPECT_EQ(refused.count(), 0);
}

} // namespace
