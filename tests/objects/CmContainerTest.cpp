/*
 * Tests the operations a container gets from CmContainer, using WalkList as the concrete class:
 * lookups, copying, bulk adding and removing, predicate walks, mode streaming and the class
 * record. Results are compared in two ways. rowOf prints each element as its key and a second
 * number, which is its position in the numbers() list, so equal elements can be told apart;
 * countOf shows who holds references. The mode decides the latter: None holds no reference, Adopt
 * takes one over, and Share adds its own.
 */
#include "objects/CmContainer.h"

#include "core/base/ClassFactory.h"
#include "core/streaming/IBStreamer.h"
#include "objects/CmLinkedList.h"
#include "tests/core/MemoryByteStream.h"
#include "tests/core/ReferenceCount.h"
#include "tests/objects/LambdaPredicate.h"
#include "tests/objects/ObjectRows.h"
#include "tests/objects/WalkList.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Equal to every object: shows whose isEqual a lookup asks.
class EqualToAll : public CmObject {
public:
    bool isEqual(const CmObject*) const override { return true; }
};

// The vector's own reference is included, so a count of 1 means that nothing else holds the
// object.
std::vector<std::uint32_t> countsOf(const std::vector<IPtr<Number>>& objects)
{
    std::vector<std::uint32_t> counts;
    for (const auto& object : objects)
        counts.push_back(countOf(object));
    return counts;
}

} // namespace

TEST(CmContainer, LookupsWalkTheElementsAndAskTheGivenObject)
{
    const auto elements = numbers({ 1, 2, 1 });
    WalkList list;
    addEach(list, elements);
    // Equal to elements 0 and 2 by its key, yet a different object, so lookups by equality and by
    // instance must give different answers.
    const IPtr<Number> one = newNumber(1, 9);
    const IPtr<Number> nine = newNumber(9);

    EXPECT_EQ(list.at(0), elements[0].get());
    EXPECT_EQ(list.at(2), elements[2].get());
    EXPECT_EQ(list.at(-1), nullptr);
    EXPECT_EQ(list.at(3), nullptr);
    EXPECT_EQ(WalkList().at(0), nullptr);

    EXPECT_EQ(list.find(one), elements[0].get()) << "the first equal element";
    EXPECT_EQ(list.find(nine), nullptr);
    EXPECT_EQ(list.find(nullptr), nullptr);
    EXPECT_TRUE(list.contains(one));
    EXPECT_FALSE(list.contains(nine));
    EXPECT_FALSE(list.contains(nullptr));
    EXPECT_TRUE(list.containsInstance(elements[1]));
    EXPECT_FALSE(list.containsInstance(one)) << "equal is not identical";
    EXPECT_FALSE(list.containsInstance(nullptr));
    EXPECT_EQ(list.countEqual(one), 2);
    EXPECT_EQ(list.countEqual(nine), 0);
    EXPECT_EQ(list.countEqual(nullptr), 0);
    EXPECT_EQ(list.indexOf(newNumber(2)), 1);
    EXPECT_EQ(list.indexOf(nine), -1);
    EXPECT_EQ(list.indexOf(nullptr), -1);

    const IPtr<CmObject> all = makeObject<EqualToAll>();
    EXPECT_EQ(list.find(all), elements[0].get()) << "the given object's isEqual decides";
    EXPECT_EQ(list.countEqual(all), 3);
}

TEST(CmContainer, SizeCountAndEmptinessFollowTheSizeField)
{
    WalkList list;
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.count(), 0);
    const auto elements = numbers({ 4, 5 });
    addEach(list, elements);
    EXPECT_FALSE(list.isEmpty());
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.size(), 2);
    // A null element is refused and leaves the size as it was.
    EXPECT_FALSE(list.add(nullptr));
    EXPECT_EQ(list.count(), 2);
}

TEST(CmContainer, CopyTakesTheModeAndClonesOnlyWhenAdopting)
{
    // The counts add up as follows. None: the vector alone. Adopt: vector and source, since the
    // copy holds clones. Share: vector, source and copy.
    const struct {
        Ownership mode;
        bool clones;
        std::uint32_t countAfterCopy;
    } cases[] = {
        { Ownership::None, false, 1 },
        { Ownership::Adopt, true, 2 },
        { Ownership::Share, false, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        const auto elements = numbers({ 1, 2 });
        WalkList source(c.mode);
        addEach(source, elements);
        // Added while the copy is still in mode None, so the 7 is held without a reference; this
        // matters for the cleanup below.
        const auto old = numbers({ 7 });
        WalkList copy;
        addEach(copy, old);

        EXPECT_TRUE(copy.copyFrom(source));
        EXPECT_EQ(copy.getOwnership(), c.mode);
        EXPECT_EQ(rowOf(copy), "7.0 1.0 2.1") << "appended after what was there";
        EXPECT_EQ(copy.containsInstance(elements[0]), !c.clones);
        EXPECT_EQ(countsOf(elements), std::vector<std::uint32_t>(2, c.countAfterCopy));
        if (c.clones) {
            // Position 0 is the old 7, so position 1 is the first element that came from the
            // source.
            EXPECT_EQ(countOf(copy.at(1)), 1u) << "the copy holds the clone's only reference";
        }
        // copyFrom changed the mode for the whole container, but the 7 came in without a
        // reference. Removing it in mode None releases nothing; putting the mode back lets the
        // destructor release what the copied elements do hold. Without these steps a keeping mode
        // would release the 7 once too often.
        copy.setOwnership(Ownership::None);
        copy.remove(old[0]);
        copy.setOwnership(c.mode);
    }
}

TEST(CmContainer, AddAllReferencedLeavesOneReferencePerElementOrNone)
{
    // The flag alone decides the count: with it the element has the vector's reference and one
    // more, without it just the vector's. Adopt makes no clones here, unlike addAll, as the count
    // of 2 on the originals shows.
    const struct {
        Ownership mode;
        bool addReference;
        std::uint32_t count;
    } cases[] = {
        { Ownership::None, true, 2 },
        { Ownership::Adopt, true, 2 },
        { Ownership::Share, true, 2 },
        { Ownership::None, false, 1 },
        { Ownership::Adopt, false, 1 },
        { Ownership::Share, false, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " addReference " << c.addReference);
        const auto elements = numbers({ 1, 2 });
        WalkList source;
        addEach(source, elements);
        WalkList target(c.mode);
        EXPECT_TRUE(target.addAllReferenced(source, c.addReference));
        EXPECT_EQ(rowOf(target), "1.0 2.1");
        EXPECT_EQ(countsOf(elements), std::vector<std::uint32_t>(2, c.count));
        // Leave the counts balanced for the container's destruction.
        target.setOwnership(c.count == 2 ? Ownership::Share : Ownership::None);
    }
}

TEST(CmContainer, AddAllClonesIntoAnAdoptingContainer)
{
    const auto elements = numbers({ 1, 2 });
    WalkList source;
    addEach(source, elements);

    WalkList sharing(Ownership::Share);
    EXPECT_TRUE(sharing.addAll(source));
    EXPECT_TRUE(sharing.containsInstance(elements[0]));
    // Vector and sharing container; the source borrows. The adopting container below must leave
    // this number unchanged.
    EXPECT_EQ(countOf(elements[0]), 2u);

    WalkList adopting(Ownership::Adopt);
    EXPECT_TRUE(adopting.addAll(source));
    EXPECT_FALSE(adopting.containsInstance(elements[0]));
    EXPECT_EQ(rowOf(adopting), "1.0 2.1");
    EXPECT_EQ(countOf(elements[0]), 2u) << "the originals were not taken";
}

TEST(CmContainer, RemovalsByInstanceAndByEquality)
{
    const auto elements = numbers({ 1, 2, 1, 3 });
    // Same keys as three of the elements but other objects, which separates removal by instance
    // from removal by equality.
    const auto others = numbers({ 1, 3 });
    WalkList list(Ownership::Share);
    addEach(list, elements);

    WalkList equalOnes;
    addEach(equalOnes, others);
    list.removeAllOf(equalOnes);
    EXPECT_EQ(rowOf(list), "1.0 2.1 1.2 3.3") << "equal but not identical: nothing removed";

    WalkList sameOnes;
    addEach(sameOnes, std::vector { elements[0], elements[3] });
    list.removeAllOf(sameOnes);
    EXPECT_EQ(rowOf(list), "2.1 1.2");
    EXPECT_EQ(countOf(elements[0]), 1u);

    // The row is now 2.1 1.2 1.0 3.3. Removing what equals 1 or 3 takes the last three, both
    // elements with key 1 among them.
    addEach(list, std::vector { elements[0], elements[3] });
    list.removeAllEqual(equalOnes);
    EXPECT_EQ(rowOf(list), "2.1") << "every element equal to one of the other's";
    EXPECT_EQ(countOf(elements[2]), 1u);
}

TEST(CmContainer, OperationsOnTheContainerItselfEnd)
{
    const auto elements = numbers({ 1, 2, 3 });
    WalkList list(Ownership::Share);
    addEach(list, elements);

    EXPECT_TRUE(list.addAll(list));
    EXPECT_EQ(rowOf(list), "1.0 2.1 3.2 1.0 2.1 3.2") << "each element once more, not without end";
    // The list is walked and emptied at once here, with duplicates in it, so removal must not
    // depend on a position that has just been removed.
    list.removeAllEqual(list);
    EXPECT_TRUE(list.isEmpty());

    addEach(list, elements);
    list.removeAllOf(list);
    EXPECT_TRUE(list.isEmpty());
    // Each element was shared twice after addAll and once after the second addEach; a count of 1
    // shows that all of these references were given back.
    EXPECT_EQ(countsOf(elements), std::vector<std::uint32_t>(3, 1));
}

TEST(CmContainer, AddMissingAddsOnlyWhatIsNotHeld)
{
    const auto held = numbers({ 1, 2 });
    const auto offered = numbers({ 2, 3 });
    WalkList source;
    // One object that is already held, one that merely equals a held 2, and one that is new. By
    // instance the last two are added, by value just the 3.
    addEach(source, std::vector { held[0], offered[0], offered[1] });

    WalkList byInstance(Ownership::Share);
    addEach(byInstance, held);
    byInstance.addMissingInstances(source);
    EXPECT_EQ(rowOf(byInstance), "1.0 2.1 2.0 3.1");

    WalkList byValue(Ownership::Share);
    addEach(byValue, held);
    byValue.addMissingEqual(source);
    EXPECT_EQ(rowOf(byValue), "1.0 2.1 3.1");
    EXPECT_TRUE(byValue.containsInstance(offered[1]));

    WalkList adopting(Ownership::Adopt);
    addEach(adopting, held);
    // The two sharing containers above hold this element as well, so the count is 3 here and not
    // 1.
    const std::uint32_t countBefore = countOf(offered[1]);
    adopting.addMissingEqual(source);
    EXPECT_EQ(rowOf(adopting), "1.0 2.1 3.1");
    EXPECT_FALSE(adopting.containsInstance(offered[1])) << "an adopting container adds a clone";
    EXPECT_EQ(countOf(offered[1]), countBefore);
}

TEST(CmContainer, PredicateWalks)
{
    const auto elements = numbers({ 1, 2, 3, 2 });
    WalkList list;
    addEach(list, elements);

    // The keys come as 1, 2, 3, 2: the third call answers false, so the last 2 is not tested even
    // though it would pass.
    int calls = 0;
    LambdaPredicate belowThree([&calls](CmObject* element) {
        ++calls;
        return static_cast<Number*>(element)->key() < 3;
    });
    list.forEach(belowThree);
    EXPECT_EQ(calls, 3) << "stops at the first false";

    LambdaPredicate isTwo([](CmObject* element) { return static_cast<Number*>(element)->key() == 2; });
    EXPECT_EQ(list.findFirst(isTwo), elements[1].get());
    EXPECT_EQ(list.findLast(isTwo), elements[3].get());
    LambdaPredicate never([](CmObject*) { return false; });
    EXPECT_EQ(list.findFirst(never), nullptr);
    EXPECT_EQ(list.findLast(never), nullptr);

    WalkList selected;
    EXPECT_TRUE(list.selectInto(isTwo, selected));
    EXPECT_EQ(rowOf(selected), "2.1 2.3");
    // The result is false when no element passes the predicate.
    EXPECT_FALSE(list.selectInto(never, selected));
    LambdaPredicate always([](CmObject*) { return true; });
    // The list holds 4 elements and grows while it is being read, so the walk has to end at the
    // original 4 to arrive at 8.
    EXPECT_TRUE(list.selectInto(always, list));
    EXPECT_EQ(list.count(), 8) << "selecting into itself adds each element once";
}

TEST(CmContainer, OwnershipInAStreamIsOneOfTheModes)
{
    WalkList list(Ownership::Share);
    MemoryByteStream stream;
    IBStreamer streamer(&stream);
    EXPECT_TRUE(list.writeOwnership(streamer));
    // Share is 2, written as a 16-bit value with the low byte first.
    EXPECT_EQ(stream.bytes(), (std::vector<std::uint8_t> { 2, 0 }));

    // Two readable bytes count as a successful read even if the value is no mode: 7 and 0xFFFF
    // both become None. With fewer than two bytes the read fails and the reader keeps its Share.
    const struct {
        std::vector<std::uint8_t> bytes;
        bool read;
        Ownership mode;
    } cases[] = {
        { { 1, 0 }, true, Ownership::Adopt },
        { { 0, 0 }, true, Ownership::None },
        { { 7, 0 }, true, Ownership::None },
        { { 0xFF, 0xFF }, true, Ownership::None },
        { { 1 }, false, Ownership::Share },
        { {}, false, Ownership::Share },
    };
    for (const auto& c : cases) {
        WalkList reader(Ownership::Share);
        MemoryByteStream input(c.bytes);
        IBStreamer inputStreamer(&input);
        EXPECT_EQ(reader.readOwnership(inputStreamer), c.read) << c.bytes.size();
        EXPECT_EQ(reader.getOwnership(), c.mode) << c.bytes.size();
    }
}

TEST(CmContainer, AbstractClassRecordAndNames)
{
    // WalkList answers with the class record of CmContainer. isA matches that exact class, while
    // isTypeOf accepts its ancestors too.
    const WalkList list;
    EXPECT_STREQ(list.getClassName(), "CmContainer");
    EXPECT_TRUE(list.isA("CmContainer"));
    EXPECT_FALSE(list.isA("CmObject"));
    EXPECT_TRUE(list.isTypeOf("CmObject"));
    EXPECT_TRUE(list.isTypeOf("FObject"));

    const MetaClass* record = list.getMetaClass();
    EXPECT_STREQ(record->getName(), "CmContainer");
    EXPECT_EQ(record->getParent(), &CmObject::kMetaClass);
    // Without a create function in the record, the factory has nothing to call and createByName
    // gives null.
    EXPECT_EQ(record->getCreateFunction(), nullptr);
    EXPECT_FALSE(ClassFactory::instance(true)->createByName("CmContainer")) << "abstract";
}

TEST(CmContainer, SelectEqualGivesABorrowingListInIterationOrder)
{
    const auto elements = numbers({ 1, 2, 1, 3, 1 });
    WalkList list(Ownership::Adopt);
    addEach(list, elements);
    const IPtr<Number> one = newNumber(1, 9);

    const IPtr<CmLinkedList> selected = list.selectEqual(one);
    EXPECT_EQ(selected->getOwnership(), Ownership::None);
    // The elements with key 1 sit at positions 0, 2 and 4. The selection borrows them, so they
    // must be kept alive elsewhere while it is used.
    EXPECT_EQ(rowOf(*selected), "1.0 1.2 1.4");
    // The two references are the vector's and the adopting list's.
    EXPECT_EQ(countOf(elements[0]), 2u) << "the selection takes no reference";
    // No match and a null argument both give an empty list rather than a null pointer, so the
    // result can be used directly.
    EXPECT_TRUE(list.selectEqual(nullptr)->isEmpty());
    EXPECT_TRUE(list.selectEqual(newNumber(7))->isEmpty());
}
