/*
 * Exercises the attribute list that the class factory hands out through its interfaces, and the
 * list keyed by 32-bit ids. Most tests get a fresh list from newList, write through the interface
 * and read back the same way, so conversion, removal, copying and ownership are seen as a caller
 * meets them. Ownership is judged by reference counts, with Counted standing in for a component
 * from outside the library. One test wraps a list that the caller owns and looks at it again after
 * the wrapper is gone.
 */
#include "attributes/FAttributeListImp.h"

#include "attributes/IntIDAttributeList.h"
#include "core/base/ClassFactory.h"
#include "objects/CmDelegatingUnknown.h"
#include "objects/CmString.h"
#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TestSupport;

namespace {

// A component that is no library object; counts its references.
class Counted final : public FUnknown {
public:
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        // Answers to the base interface alone, so a list that is given a Counted finds no library
        // object behind it and has to wrap it.
        if (!iidEqual(iid, FUnknown::iid)) {
            *object = nullptr;
            return kNoInterface;
        }
        addRef();
        *object = this;
        return kResultOk;
    }
    std::uint32_t addRef() override { return ++count; }
    std::uint32_t release() override { return --count; }
    // Starts at 1 for the creator. release() never deletes, so a test can keep the object on the
    // stack and still read the count after the list has let go.
    std::uint32_t count = 1;
};

IPtr<IAttributeList2> newList(const FUID& classId)
{
    // This reference is dropped on return, so the returned pointer keeps the list alive with its
    // own.
    const IPtr<FUnknown> made = ClassFactory::instance(true)->createByClassId(classId.bytes());
    return queryAs<IAttributeList2>(made);
}

TEST(FAttributeListImp, BothListInterfaceIdsCreateAnEmptyList)
{
    for (const FUID& id : { IAttributeList::iid, IAttributeList2::iid }) {
        const auto list = newList(id);
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->isEmpty());
        EXPECT_TRUE(queryAs<IAttributeList>(list));
        EXPECT_TRUE(castObject<FAttributeListImp>(list));
    }
}

TEST(FAttributeListImp, NumbersAndTextsThroughTheInterface)
{
    const auto list = newList(IAttributeList2::iid);
    ASSERT_TRUE(list->setInt("i", 42));
    ASSERT_TRUE(list->setFloat("f", 2.5));
    ASSERT_TRUE(list->setString("t", u"12 apples"));
    EXPECT_EQ(list->getInt("i"), 42);
    // Stored numbers are not converted to the other kind: the double 2.5 reads as 0, not as 2.
    // Text is parsed, so "12 apples" gives 12.
    EXPECT_EQ(list->getInt("f"), 0);
    EXPECT_EQ(list->getInt("t"), 12);
    EXPECT_DOUBLE_EQ(list->getFloat("f"), 2.5);
    EXPECT_EQ(std::u16string(list->getString("t")), u"12 apples");
    EXPECT_EQ(list->getString("i"), nullptr);

    std::int64_t number = -1;
    EXPECT_FALSE(list->getIntValue("absent", number));
    // A miss leaves the output alone, so a caller can preset a default.
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(list->getIntValue("i", number));
    EXPECT_EQ(number, 42);
    double real = -1;
    EXPECT_FALSE(list->getFloatValue("absent", real));
    EXPECT_TRUE(list->getFloatValue("f", real));
    EXPECT_DOUBLE_EQ(real, 2.5);

    EXPECT_TRUE(list->contains("t"));
    EXPECT_TRUE(list->remove("t"));
    EXPECT_FALSE(list->remove("t"));
    EXPECT_FALSE(list->contains("t"));
}

TEST(FAttributeListImp, CopyToSetsNumbersAndTextsOnly)
{
    const auto source = newList(IAttributeList2::iid);
    const auto target = newList(IAttributeList2::iid);
    ASSERT_TRUE(source->setInt("i", 1));
    ASSERT_TRUE(source->setString("t", u"x"));
    auto object = makeObject<CmString>("o");
    ASSERT_TRUE(source->setObject("o", static_cast<FObject*>(object.get())));
    // The result counts the object entry too: it is 3, although just the number and the text
    // arrive in the target.
    EXPECT_EQ(source->copyTo(target), 3);
    EXPECT_EQ(target->getInt("i"), 1);
    EXPECT_EQ(std::u16string(target->getString("t")), u"x");
    EXPECT_FALSE(target->contains("o"));
}

TEST(FAttributeListImp, BinaryValuesAreCopiesAndEmptyOnesAreRefused)
{
    const auto list = newList(IAttributeList2::iid);
    const char bytes[] = { 1, 2, 3 };
    ASSERT_TRUE(list->setBinary("b", bytes, 3));
    // Both refusals leave the earlier value in place; the read below still finds its three bytes.
    EXPECT_FALSE(list->setBinary("b", bytes, 0));
    EXPECT_FALSE(list->setBinary("b", nullptr, 3));
    const void* data = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(list->getBinary("b", &data, &size));
    EXPECT_NE(data, static_cast<const void*>(bytes));
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), std::string(bytes, 3));
    EXPECT_FALSE(list->getBinary("b", nullptr, &size));
    EXPECT_NE(list->getBinaryPointer("b", 3), nullptr);
    // Asking for 4 bytes when 3 are stored gives null instead of a pointer to too few.
    EXPECT_EQ(list->getBinaryPointer("b", 4), nullptr);
    ASSERT_TRUE(list->setInt("n", 1));
    EXPECT_FALSE(list->getBinary("n", &data, &size));
}

TEST(FAttributeListImp, ObjectsAreBorrowedAndComponentsWrapped)
{
    const auto list = newList(IAttributeList2::iid);
    auto object = makeObject<CmString>("o");
    ASSERT_TRUE(list->setObject("o", static_cast<FObject*>(object.get())));
    EXPECT_EQ(list->getObject("o"), object.get());
    // The list took no reference, so the caller has to keep the object alive for as long as the
    // entry is used.
    EXPECT_EQ(countOf(object), 1u);

    Counted component;
    component.addRef(); // the reference the call takes over
    ASSERT_TRUE(list->setObject("c", &component));
    CmObject* stored = list->getObject("c");
    ASSERT_NE(stored, nullptr);
    ASSERT_TRUE(stored->isA(CmDelegatingUnknown::kClassName));
    const auto* wrapper = static_cast<CmDelegatingUnknown*>(stored);
    EXPECT_EQ(wrapper->getInstance(), &component);
    // One reference is the creator's and one is the handed-over one, now held by the wrapper; no
    // third is added.
    EXPECT_EQ(component.count, 2u);

    // Setting null removes the entry. The wrapper goes with it and gives its reference back, from
    // 2 to 1.
    ASSERT_TRUE(list->setObject("c", nullptr));
    EXPECT_FALSE(list->contains("c"));
    EXPECT_EQ(component.count, 1u);
}

TEST(FAttributeListImp, WorksOnTheCallersListWithoutFreeingIt)
{
    AttributeList list(AttributeList::Order::Sorted);
    {
        auto view = makeObject<FAttributeListImp>(list);
        ASSERT_TRUE(view->setInt("b", 2));
        ASSERT_TRUE(view->setInt("a", 1));
    }
    // The view is destroyed by now, yet both entries remain. "b" was added first, but the list's
    // sorted order puts "a" at index 0.
    ASSERT_EQ(list.count(), 2);
    EXPECT_STREQ(list.at(0)->getName(), "a");
}

TEST(IntIDAttributeList, IdsSortUnsignedAndSetInPlace)
{
    IntIDAttributeList list;
    // The ids lie on both sides of the sign bit: compared as signed numbers, 0x80000000 would be
    // negative and come first.
    for (std::uint32_t id : { 0x80000000u, 5u, 0x7FFFFFFFu })
        ASSERT_TRUE(list.setInt(id, id));
    // Replaces the number under id 5 in place, so the list still has three ids.
    ASSERT_TRUE(list.setString(5, "five", false));
    std::vector<std::uint32_t> ids;
    for (std::int32_t index = 0; index < list.count(); ++index)
        ids.push_back(list.at(index)->getID());
    EXPECT_EQ(ids, (std::vector<std::uint32_t> { 5u, 0x7FFFFFFFu, 0x80000000u }));
    EXPECT_STREQ(list.find(5)->getString(), "five");
    ASSERT_TRUE(list.setObject(5, nullptr, AttributeOwnership::None));
    EXPECT_EQ(list.find(5), nullptr);
}

} // namespace
