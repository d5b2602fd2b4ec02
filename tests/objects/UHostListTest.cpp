/*
 * Checks a list that holds FUnknown elements by reference: adding and removing, copying and
 * cloning, comparison, and creation through the class factory. listOf fills a list from texts and
 * keeps each string in a second holder, so a test can still name the elements and predict their
 * counts. An expected count is a sum of holders: one for each IPtr in the test and one for each
 * place in a list.
 */
#include "objects/UHostList.h"

#include "core/base/ClassFactory.h"
#include "objects/CmString.h"
#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Elements are compared by address, so they go in and are looked up through the same cast.
FUnknown* unknownOf(const IPtr<CmString>& text)
{
    return static_cast<FObject*>(text.get());
}

// Appends to keep without clearing it, so one holder can serve several lists.
IPtr<UHostList> listOf(const std::vector<const char*>& texts, std::vector<IPtr<CmString>>& keep)
{
    auto list = makeObject<UHostList>();
    for (const char* text : texts) {
        keep.push_back(makeObject<CmString>(text));
        list->add(unknownOf(keep.back()));
    }
    return list;
}

} // namespace

TEST(UHostList, HoldsOneReferencePerElement)
{
    auto first = makeObject<CmString>("a");
    auto second = makeObject<CmString>("b");
    {
        UHostList list;
        list.add(unknownOf(first));
        list.add(nullptr);
        list.add(unknownOf(second));
        list.add(unknownOf(first));
        // The null was skipped and the repeated element got its own place: first, second, first.
        // The local holder and two places make 3 references to first.
        EXPECT_EQ(list.count(), 3);
        EXPECT_EQ(TestSupport::countOf(first), 3u);
        EXPECT_EQ(list.at(1), unknownOf(second));
        EXPECT_EQ(list.at(3), nullptr);
        EXPECT_EQ(list.at(-1), nullptr);

        // Takes out the earliest match only: second moves to index 0 and the later first stays.
        list.remove(unknownOf(first));
        EXPECT_EQ(list.count(), 2);
        EXPECT_EQ(list.at(0), unknownOf(second));
        EXPECT_EQ(list.at(1), unknownOf(first));
        EXPECT_EQ(TestSupport::countOf(first), 2u);

        auto stranger = makeObject<CmString>("c");
        list.remove(unknownOf(stranger));
        list.remove(nullptr);
        EXPECT_EQ(list.count(), 2);
    }
    EXPECT_EQ(TestSupport::countOf(first), 1u);
    EXPECT_EQ(TestSupport::countOf(second), 1u);
}

TEST(UHostList, CopiesAndClonesShareTheElements)
{
    std::vector<IPtr<CmString>> keep;
    auto list = listOf({ "x", "y" }, keep);
    // The cast selects construction from the interface, not the class's own copy constructor.
    const UHostList copy(*static_cast<IList*>(list.get()));
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(copy.at(1), unknownOf(keep[1]));

    IPtr<CmObject> cloned = list->clone();
    auto* clonedList = castObject<UHostList>(cloned.get());
    ASSERT_NE(clonedList, nullptr);
    EXPECT_EQ(clonedList->at(0), unknownOf(keep[0]));
    // One reference each from keep, list, copy and the clone.
    EXPECT_EQ(TestSupport::countOf(keep[0]), 4u);
}

TEST(UHostList, OrdersElementByElement)
{
    std::vector<IPtr<CmString>> keep;
    const auto ab = listOf({ "a", "b" }, keep);
    const auto ac = listOf({ "a", "c" }, keep);
    const auto a = listOf({ "a" }, keep);
    const auto empty = listOf({}, keep);
    EXPECT_LT(ab->compare(ac.get()), 0);
    EXPECT_GT(ac->compare(ab.get()), 0);
    EXPECT_EQ(ab->compare(ab.get()), 0);
    // A result of 0 does not prove equal lists, and swapping the sides does not just flip the
    // sign: 0 here, 1 the other way round.
    EXPECT_EQ(a->compare(ab.get()), 0); // this list's elements ran out first
    EXPECT_EQ(ab->compare(a.get()), 1); // the other list's element is missing
    EXPECT_EQ(empty->compare(ab.get()), 0);

    CmString notAList("a");
    EXPECT_EQ(ab->compare(&notAList), 1);
    EXPECT_EQ(ab->compare(nullptr), 1);
}

TEST(UHostList, ElementsThatAreNoLibraryObjectsOrderAtTheEdges)
{
    std::vector<IPtr<CmString>> keep;
    const auto texts = listOf({ "a" }, keep);
    // Lives on the stack, so its counts are constants and release never deletes. Declared before
    // plainList, it outlives the list that refers to it.
    struct Plain : FUnknown {
        ResultCode queryInterface(const TUID&, void** object) override
        {
            *object = nullptr;
            return kNoInterface;
        }
        std::uint32_t addRef() override { return 2; }
        std::uint32_t release() override { return 1; }
    } plain;
    auto plainList = makeObject<UHostList>();
    plainList->add(&plain);
    EXPECT_EQ(plainList->compare(texts.get()), -1);
    EXPECT_EQ(texts->compare(plainList.get()), 1);
}

TEST(UHostList, IsMadeByNameAndByTheListId)
{
    ClassFactory* factory = ClassFactory::instance(true);
    IPtr<FUnknown> byName = factory->createByName("UHostList");
    ASSERT_NE(castObject<UHostList>(byName.get()), nullptr);

    IPtr<FUnknown> byId = factory->createByClassId(IList::iid);
    ASSERT_NE(byId, nullptr);
    IPtr<IList> list = queryAs<IList>(byId);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 0);
    // byId still holds the first object, so its address cannot be reused and a different address
    // proves a new object.
    EXPECT_NE(byId.get(), factory->createByClassId(IList::iid).get());
}
