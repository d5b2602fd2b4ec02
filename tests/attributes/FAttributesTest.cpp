/*
 * Exercises the attribute set directly and through its interface as the class factory creates it.
 * A set maps names to numbers, texts, objects, binary data and lists, and keeps its entries in the
 * order they were added. The direct tests cover conversion between kinds, ownership, cloning, and
 * sets that share their entries. The interface tests pass values in AttributeVariant records,
 * where it matters whether the record or the set holds a reference. Lists carry a read position
 * that advances with each read, which is why several tests rewind them.
 */
#include "attributes/FAttributes.h"

#include "attributes/lists/FIntList.h"
#include "core/base/ClassFactory.h"
#include "core/text/AttributeVariant.h"
#include "core/text/String.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmBuffer.h"
#include "objects/CmString.h"
#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

// Collects the names by index, so that comparing the result checks the order as well as the
// content.
std::vector<std::string> namesOf(FAttributes& set)
{
    std::vector<std::string> names;
    for (std::int32_t index = 0; index < set.countAttributes(); ++index)
        names.emplace_back(set.getAttributeName(index));
    return names;
}

// Asks the factory by interface id, so the tests using it see the set as a client of the interface
// does.
IPtr<IAttributes2> newSetInterface()
{
    return queryAs<IAttributes2>(ClassFactory::instance(true)->createByClassId(IAttributes2::iid.bytes()));
}

TEST(FAttributes, EntriesKeepTheOrderTheyWereFirstAddedIn)
{
    FAttributes set;
    ASSERT_TRUE(set.setInt("a", 1));
    ASSERT_TRUE(set.setString("b", "x", true));
    // Setting an existing name replaces its value and even its kind, but the entry keeps its place
    // before "b".
    ASSERT_TRUE(set.setFloat("a", 2.0));
    EXPECT_EQ(namesOf(set), (std::vector<std::string> { "a", "b" }));
    EXPECT_STREQ(set.getAttributeName(0), "a");
    // Index 2 is one past the last entry; like a negative index, it gives null.
    EXPECT_EQ(set.getAttributeName(2), nullptr);
    EXPECT_EQ(set.getAttributeName(-1), nullptr);
    EXPECT_TRUE(set.remove("a"));
    EXPECT_FALSE(set.remove("a"));
    EXPECT_TRUE(set.removeAll());
    EXPECT_EQ(set.countAttributes(), 0);
}

// One stored value, whether it counts as an integer, and what the output holds after the call.
struct IntCase {
    const char* what;
    std::function<void(FAttributes&)> set;
    bool found;
    std::int64_t value;
};

TEST(FAttributes, IntegersReadFromEveryNumericKind)
{
    // Doubles are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. 1e300 is limited to the
    // largest 64-bit number, and NaN reads as 0 but still counts as found. Text without a number
    // and objects count as not found.
    const IntCase cases[] = {
        { "integer", [](FAttributes& s) { EXPECT_TRUE(s.setInt("v", -5)); }, true, -5 },
        { "2.9", [](FAttributes& s) { EXPECT_TRUE(s.setFloat("v", 2.9)); }, true, 2 },
        { "-2.9", [](FAttributes& s) { EXPECT_TRUE(s.setFloat("v", -2.9)); }, true, -2 },
        { "1e300", [](FAttributes& s) { EXPECT_TRUE(s.setFloat("v", 1e300)); }, true,
            std::numeric_limits<std::int64_t>::max() },
        { "NaN", [](FAttributes& s) { EXPECT_TRUE(s.setFloat("v", std::nan(""))); }, true, 0 },
        { "text abc 42", [](FAttributes& s) { EXPECT_TRUE(s.setString("v", "abc 42", true)); }, true, 42 },
        { "wide text", [](FAttributes& s) { EXPECT_TRUE(s.setWideString("v", u"-17", true)); }, true, -17 },
        { "text abc", [](FAttributes& s) { EXPECT_TRUE(s.setString("v", "abc", true)); }, false, 99 },
        { "object",
            [](FAttributes& s) { EXPECT_TRUE(s.setObject("v", makeObject<CmString>("1").take(), Ownership::Adopt)); },
            false, 99 },
        { "absent", [](FAttributes&) {}, false, 99 },
    };
    for (const auto& testCase : cases) {
        FAttributes set;
        testCase.set(set);
        // No row stores 99, so finding it afterwards proves that a failed read left the output
        // alone.
        std::int64_t value = 99;
        EXPECT_EQ(set.getInt("v", value), testCase.found) << testCase.what;
        EXPECT_EQ(value, testCase.value) << testCase.what;
    }
}

TEST(FAttributes, NarrowIntegersTakeTheLowBitsAndBoolsArePositive)
{
    FAttributes set;
    // 0x1FF needs nine bits: the 8-bit read keeps the low 0xFF, while the 16-bit read holds the
    // whole number.
    ASSERT_TRUE(set.setInt("v", 0x1FF));
    std::uint8_t byte = 0;
    ASSERT_TRUE(set.getInt("v", byte));
    EXPECT_EQ(byte, 0xFF);
    std::int16_t shortValue = 0;
    ASSERT_TRUE(set.getInt("v", shortValue));
    EXPECT_EQ(shortValue, 0x1FF);

    // Starts as true so that the false read from "zero" must have been written by the call.
    bool flag = true;
    ASSERT_TRUE(set.setInt("zero", 0));
    ASSERT_TRUE(set.getBool("zero", flag));
    EXPECT_FALSE(flag);
    // Only numbers above zero read as true, so -1 gives false, unlike the C++ conversion to bool.
    ASSERT_TRUE(set.setInt("neg", -1));
    ASSERT_TRUE(set.getBool("neg", flag));
    EXPECT_FALSE(flag);
    ASSERT_TRUE(set.getBool("v", flag));
    EXPECT_TRUE(flag);
    // The short form returns 0 for a missing name, which cannot be told from a stored 0.
    EXPECT_EQ(set.getIntValue("absent"), 0);
}

TEST(FAttributes, FloatsReadFromNumbersAndText)
{
    FAttributes set;
    ASSERT_TRUE(set.setInt("i", 3));
    // Leading text is skipped and a comma is taken as the decimal sign, so this reads as 1.5.
    ASSERT_TRUE(set.setString("t", "x 1,5", true));
    double value = 0;
    ASSERT_TRUE(set.getFloat("i", value));
    EXPECT_DOUBLE_EQ(value, 3.0);
    ASSERT_TRUE(set.getFloat("t", value));
    EXPECT_DOUBLE_EQ(value, 1.5);
    float single = 0;
    // 0.25 is exact in both widths, so narrowing to float loses nothing.
    ASSERT_TRUE(set.setFloat("f", 0.25));
    ASSERT_TRUE(set.getFloat("f", single));
    EXPECT_FLOAT_EQ(single, 0.25f);
    EXPECT_FALSE(set.getFloat("absent", value));
}

TEST(FAttributes, TextsKeepTheirWidthAndANullTextRemoves)
{
    FAttributes set;
    static const char borrowed[] = "borrowed";
    // Here false means the set just points at the text, which must outlive the entry.
    // FAttributeValue::setString has it the other way round: there true means borrowed.
    ASSERT_TRUE(set.setString("b", borrowed, false));
    EXPECT_EQ(set.getString("b"), borrowed);
    ASSERT_TRUE(set.setText("w", ConstString(u"wide")));
    String text;
    ASSERT_TRUE(set.getText("w", text));
    // The text comes back as wide as it was stored; the 8-bit reads below get a converted form.
    EXPECT_TRUE(text.isWide());
    EXPECT_EQ(std::string(text.text8()), "wide");
    EXPECT_STREQ(set.getString("w"), "wide");

    ASSERT_TRUE(set.setInt("n", 1));
    String kept("kept");
    // A number is not turned into text, and the caller's string keeps its content.
    EXPECT_FALSE(set.getText("n", kept));
    EXPECT_EQ(std::string(kept.text8()), "kept");

    // The result is false although the set changed: the null text has removed the entry.
    EXPECT_FALSE(set.setString("b", nullptr, true));
    EXPECT_FALSE(set.contains("b"));
}

TEST(FAttributes, ObjectsAndNestedSets)
{
    FAttributes set;
    auto string = makeObject<CmString>("s");
    ASSERT_TRUE(set.setObject("o", string, Ownership::Share));
    EXPECT_EQ(countOf(string), 2u);
    EXPECT_EQ(set.getObject("o", "CmString").get(), string.get());
    // The class name acts as a filter, so an object of another class is reported as missing.
    EXPECT_FALSE(set.getObject("o", "FAttributes"));
    // Null removes the entry and with it the set's shared reference, from 2 to 1.
    ASSERT_TRUE(set.setObject("o", nullptr, Ownership::Share));
    EXPECT_FALSE(set.contains("o"));
    EXPECT_EQ(countOf(string), 1u);

    const CmString stored("state");
    // The object's state is written into a nested set rather than the object itself being kept.
    // Restoring fills an object that the caller already has.
    ASSERT_TRUE(set.storeObject("nested", stored));
    ASSERT_NE(set.getAttributes("nested"), nullptr);
    CmString restored;
    ASSERT_TRUE(set.restoreObject("nested", restored));
    EXPECT_TRUE(restored.isEqual(&stored));
    EXPECT_FALSE(set.restoreObject("absent", restored));
}

TEST(FAttributes, IntegerListsReadInOrderThenRestart)
{
    FAttributes set;
    // The first append replaces this text with a new list, which is why the count below is 3 and
    // not 4.
    ASSERT_TRUE(set.setString("l", "text", true));
    for (std::int64_t value : { 1, 2, 3 })
        ASSERT_TRUE(set.appendInt("l", value));
    EXPECT_EQ(set.getListCount("l"), 3);
    std::vector<std::int64_t> seen;
    std::int64_t value = 0;
    // The call that finds no more values returns false and also moves back to the start, so the
    // next read gives 1 again without a rewind.
    while (set.nextInt("l", value))
        seen.push_back(value);
    EXPECT_EQ(seen, (std::vector<std::int64_t> { 1, 2, 3 }));
    ASSERT_TRUE(set.nextInt("l", value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(set.rewindList("l"), kResultOk);
    // A missing list is no error, just a different success code.
    EXPECT_EQ(set.rewindList("absent"), kResultFalse);
    EXPECT_EQ(set.getListCount("absent"), 0);
}

TEST(FAttributes, TextAndObjectListsRefuseTheOtherOwnership)
{
    FAttributes set;
    static const char16_t borrowed[] = u"b";
    // The first append settles whether a list owns its texts or borrows them, and later appends
    // have to match. appendString fits an owning list only, so the borrowed one refuses it.
    ASSERT_TRUE(set.appendWideString("owned", u"a", true));
    EXPECT_FALSE(set.appendWideString("owned", borrowed, false));
    ASSERT_TRUE(set.appendWideString("borrowed", borrowed, false));
    EXPECT_FALSE(set.appendString("borrowed", "x"));
    ASSERT_TRUE(set.appendString("owned", "c"));
    // An empty text is accepted but not added: the count stays at 2, for "a" and "c".
    ASSERT_TRUE(set.appendString("owned", ""));
    EXPECT_EQ(set.getListCount("owned"), 2);
    EXPECT_FALSE(set.appendWideString("owned", nullptr, true));

    auto item = makeObject<CmString>("i");
    // With false the list borrows the item, so the count stays at 1 and the caller must keep the
    // item alive.
    ASSERT_TRUE(set.appendObject("objects", item, false));
    EXPECT_FALSE(set.appendObject("objects", item, true));
    EXPECT_EQ(countOf(item), 1u);
    const auto next = set.nextObject("objects", "CmString");
    EXPECT_EQ(next.get(), item.get());
    // A null class name sets no filter, so the null result here comes from the end of the list.
    EXPECT_FALSE(set.nextObject("objects", nullptr)) << "the end";
}

TEST(FAttributes, ClonesLeaveOutNotCopiedEntries)
{
    FAttributes set;
    ASSERT_TRUE(set.setInt("a", 1));
    // The mark belongs to the entry: it reads normally in this set but is left out of clones.
    ASSERT_TRUE(set.setInt("hidden", 2, AttributeList::kAddNotCopied));
    ASSERT_TRUE(set.setString("c", "three", true));
    auto nested = makeObject<FAttributes>();
    ASSERT_TRUE(nested->setInt("deep", 4));
    ASSERT_TRUE(set.setObject("n", nested.take(), Ownership::Adopt));
    const IPtr<CmObject> cloned = set.clone();
    auto* copy = castObject<FAttributes>(cloned);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(namesOf(*copy), (std::vector<std::string> { "a", "c", "n" }));
    ASSERT_NE(copy->getAttributes("n"), nullptr);
    // The copy is deep: the nested set and the text below are new ones with equal content.
    EXPECT_NE(copy->getAttributes("n"), set.getAttributes("n"));
    EXPECT_EQ(copy->getAttributes("n")->getIntValue("deep"), 4);
    EXPECT_NE(copy->getString("c"), set.getString("c"));
}

TEST(FAttributes, SharingSetsSeeEachOthersChanges)
{
    FAttributes first;
    FAttributes second;
    ASSERT_TRUE(second.setInt("lost", 1));
    // From here on both sets work on first's entries. Those that second had before, such as
    // "lost", are not merged in.
    ASSERT_TRUE(first.storeAttributes(second));
    ASSERT_TRUE(second.setInt("b", 2));
    EXPECT_EQ(first.getIntValue("b"), 2);
    EXPECT_FALSE(first.contains("lost"));

    FAttributes third;
    // Restoring shares as well, so all three sets now use the same entries, and a change through
    // third shows up in second.
    ASSERT_TRUE(third.restoreAttributes(first));
    ASSERT_TRUE(third.setInt("c", 3));
    EXPECT_EQ(second.getIntValue("c"), 3);
}

TEST(FAttributes, BinaryValuesCopyOrReferToTheirBytes)
{
    FAttributes set;
    char bytes[] = { 1, 2, 3, 4 };
    ASSERT_EQ(set.setBinary("copy", bytes, 4, true), kResultOk);
    ASSERT_EQ(set.setBinary("ref", bytes, 4, false), kResultOk);
    EXPECT_EQ(set.getBinaryPointer("ref"), bytes);
    EXPECT_NE(set.getBinaryPointer("copy"), bytes);
    // Changed after storing to tell the two apart: "ref" now reads 9, while "copy" still holds 1.
    bytes[0] = 9;
    char out[4] = {};
    // Asking for 5 bytes when 4 are stored fails as a whole instead of copying what there is;
    // asking for fewer is allowed.
    EXPECT_EQ(set.getBinary("copy", out, 5), kResultFalse);
    EXPECT_EQ(out[0], 0) << "nothing copied";
    ASSERT_EQ(set.getBinary("copy", out, 3), kResultOk);
    EXPECT_EQ(std::string(out, 3), std::string("\x01\x02\x03"));
    ASSERT_EQ(set.getBinary("ref", out, 1), kResultOk);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(set.getBinarySize("copy"), 4);

    auto stream = makeObject<FMemoryStream>();
    ASSERT_EQ(stream->writeRaw("abcdef", 6), 6);
    ASSERT_TRUE(set.setObject("stream", stream, Ownership::Share));
    // A stream stored as an object also counts as binary data, with its length as the size.
    EXPECT_EQ(set.getBinarySize("stream"), 6);
    EXPECT_EQ(set.getBinarySize("absent"), 0);
}

TEST(FAttributes, ValuesThroughTheInterface)
{
    const auto set = newSetInterface();
    ASSERT_TRUE(set);
    AttributeVariant value;
    value.setText(u"text");
    ASSERT_EQ(set->setValue("t", value), kResultOk);
    value.setInt(5);
    ASSERT_EQ(set->setValue("i", value), kResultOk);

    AttributeVariant read;
    ASSERT_EQ(set->getValue("t", read), kResultOk);
    // The text comes back as 16-bit, the width it was set in.
    EXPECT_EQ(read.getType(), AttributeVariant::kText16);
    EXPECT_EQ(std::u16string(read.getText16()), u"text");
    ASSERT_EQ(set->getValue("i", read), kResultOk);
    EXPECT_EQ(read.getInt(), 5);
    // A miss leaves the record as it was, so it still holds the 5 read from "i".
    EXPECT_EQ(set->getValue("absent", read), kResultFalse);
    EXPECT_EQ(read.getInt(), 5) << "untouched";

    // A null text removes; a null object keeps.
    AttributeVariant nullText;
    // The cast picks the 8-bit overload, since a bare null would fit more than one pointer type.
    nullText.setText(static_cast<const char*>(nullptr));
    // Both null cases return kResultFalse, so the result alone does not tell whether an entry was
    // removed.
    EXPECT_EQ(set->setValue("t", nullText), kResultFalse);
    EXPECT_EQ(set->getValue("t", read), kResultFalse);
    AttributeVariant nullObject;
    nullObject.setObject(nullptr);
    EXPECT_EQ(set->setValue("i", nullObject), kResultFalse);
    ASSERT_EQ(set->getValue("i", read), kResultOk);
    EXPECT_EQ(read.getInt(), 5);

    // Zero bytes make a valid, empty entry here, whereas the list behind IAttributeList2 refuses
    // them. With "t" removed, "i" and "b" make up the count of 2.
    EXPECT_EQ(set->setBinary("b", "x", 0, true), kResultOk);
    EXPECT_EQ(set->getBinarySize("b"), 0);
    EXPECT_EQ(set->countAttributes(), 2);
}

TEST(FAttributes, AnOwnedObjectRecordPassesItsReferenceToTheSet)
{
    const auto set = newSetInterface();
    auto string = makeObject<CmString>("s");
    {
        AttributeVariant value;
        // The record holds a reference of its own, so the object has two: the local pointer's and
        // the record's.
        value.holdObject(IPtr<FUnknown>(static_cast<FObject*>(string.get())));
        ASSERT_EQ(set->setValue("o", value), kResultOk);
        // The set took over the record's reference instead of adding one. The record is no longer
        // the owner, so its end at the closing brace releases nothing and the count stays at 2.
        EXPECT_FALSE(value.isOwner());
        EXPECT_EQ(countOf(string), 2u);
    }
    EXPECT_EQ(countOf(string), 2u);
    AttributeVariant read;
    ASSERT_EQ(set->getValue("o", read), kResultOk);
    // Uses the same casts as when storing, so that equal objects give equal pointers.
    EXPECT_EQ(read.getObject(), static_cast<FUnknown*>(static_cast<FObject*>(string.get())));
}

TEST(FAttributes, ListsThroughTheInterface)
{
    const auto set = newSetInterface();
    AttributeVariant value;
    value.setInt(1);
    ASSERT_EQ(set->appendValue("ints", value), kResultOk);
    value.setText("eight");
    ASSERT_EQ(set->appendValue("texts", value), kResultOk);
    auto nested = makeObject<FAttributes>();
    ASSERT_TRUE(nested->setInt("x", 1));
    // The record merely refers to the set here, in contrast to holdObject below, so the sub-list
    // has to add a reference.
    value.setObject(static_cast<IAttributes2*>(nested.get()));
    ASSERT_EQ(set->appendValue("sets", value), kResultOk);
    EXPECT_EQ(countOf(nested), 2u) << "the sub-list holds its own reference";
    auto string = makeObject<CmString>("handed over");
    value.holdObject(IPtr<FUnknown>(static_cast<FObject*>(string.get())));
    ASSERT_EQ(set->appendValue("objects", value), kResultOk);
    value.clear();

    AttributeVariant read;
    ASSERT_EQ(set->nextValue("ints", read), kResultOk);
    EXPECT_EQ(read.getInt(), 1);
    // The end of a list is reported as kResultFalse.
    EXPECT_EQ(set->nextValue("ints", read), kResultFalse);
    ASSERT_EQ(set->nextValue("texts", read), kResultOk);
    // The text was appended as 8-bit but is handed out as 16-bit.
    EXPECT_EQ(std::u16string(read.getText16()), u"eight");
    ASSERT_EQ(set->nextValue("sets", read), kResultOk);
    // The record that is read owns a reference, so the set stays valid for the caller apart from
    // the list.
    EXPECT_EQ(read.getType(), AttributeVariant::kObject | AttributeVariant::kOwned);
    EXPECT_EQ(castObject<FAttributes>(read.getObject()), nested.get());
    ASSERT_EQ(set->nextValue("objects", read), kResultOk);
    // A string object in a list comes out as text, not as an object. Its text moves into the
    // record, which then owns it, and the object stays behind empty.
    EXPECT_EQ(read.getType(), AttributeVariant::kText8 | AttributeVariant::kOwned);
    EXPECT_STREQ(read.getText8(), "handed over");
    EXPECT_EQ(string->length(), 0) << "the string in the list is left empty";
    EXPECT_EQ(set->rewindAllLists(), kResultOk);
    ASSERT_EQ(set->nextValue("ints", read), kResultOk);
    EXPECT_EQ(set->getListCount("ints"), 1);
}

TEST(FAttributes, RewindingReachesNestedSetsAndSubLists)
{
    FAttributes set;
    auto nested = makeObject<FAttributes>();
    ASSERT_TRUE(nested->appendInt("l", 1));
    ASSERT_TRUE(nested->appendInt("l", 2));
    std::int64_t value = 0;
    // Moves the inner list past its first value; without a rewind the next read would give 2.
    ASSERT_TRUE(nested->nextInt("l", value));
    // Kept as a plain pointer because take() empties nested; the set holds the object from then
    // on.
    FAttributes* inner = nested.get();
    ASSERT_TRUE(set.appendAttributes("subs", nested.take()));
    // The set contains itself, so rewinding has to stop at sets it has already entered.
    // Ownership::None keeps the entry from holding a reference to a set that lives on the stack.
    ASSERT_TRUE(set.setObject("self", &set, Ownership::None));
    EXPECT_EQ(set.rewindAllLists(), kResultOk);
    ASSERT_TRUE(inner->nextInt("l", value));
    EXPECT_EQ(value, 1);
    // The entry pointing back at the set is taken out before the set is destroyed.
    ASSERT_TRUE(set.remove("self"));
}

TEST(FAttributes, TheClassRegistryKnowsEveryName)
{
    const ClassFactory* factory = ClassFactory::instance(true);
    for (const char* name : { "FAttributes", "Attributes" })
        EXPECT_TRUE(castObject<FAttributes>(factory->createByName(name))) << name;
    // Both names create the class, but the shorter one is its persistent name.
    EXPECT_STREQ(FAttributes::kMetaClass.getPersistentName(), "Attributes");
    EXPECT_TRUE(queryAs<IAttributes>(factory->createByClassId(IAttributes::iid.bytes())));
}

} // namespace
