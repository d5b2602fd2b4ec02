/*
 * Checks the single value behind an attribute entry, and the two entry types that add a name or a
 * numeric id to it. A value keeps its kind, its ownership and its entry marks together in one set
 * of flags, and the tests follow these through setting, reading, cloning and archiving. Reference
 * counts and pointer comparisons show whether something was shared, taken over, borrowed or
 * copied. The id and name tests at the end cover the ordering of keys.
 */
#include "attributes/FAttributeValue.h"

#include "attributes/FIntIDAttribute.h"
#include "attributes/FStringIDAttribute.h"
#include "files/archives/FSimpleArchive.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmString.h"
#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace TestSupport;

namespace {

// One way to fill a value and what both number getters should then return; the text names the row
// when it fails.
struct NumberCase {
    const char* what;
    std::function<void(FAttributeValue&)> set;
    std::int64_t asInt;
    double asFloat;
};

TEST(FAttributeValue, NumbersReadOnlyTheirOwnKindAndTextIsParsed)
{
    // Static because the value merely points at borrowed text, which has to outlive it.
    static const char16_t wide[] = u"x 7.5";
    // Parsing skips leading text up to the first number: "abc 42" gives 42, and "x 7.5" gives 7 as
    // an integer and 7.5 as a double. Text without digits and raw pointers give 0.
    const NumberCase cases[] = {
        { "int64", [](FAttributeValue& v) { v.setInt(5); }, 5, 0.0 },
        { "double", [](FAttributeValue& v) { v.setFloat(2.5); }, 0, 2.5 },
        { "owned text", [](FAttributeValue& v) { v.setString("abc 42", false); }, 42, 42.0 },
        { "text without digits", [](FAttributeValue& v) { v.setString("abc", false); }, 0, 0.0 },
        { "borrowed UTF-16", [](FAttributeValue& v) { v.setWideString(wide, true); }, 7, 7.5 },
        { "raw pointer", [](FAttributeValue& v) { v.setPointer(&v); }, 0, 0.0 },
    };
    for (const auto& testCase : cases) {
        FAttributeValue value;
        testCase.set(value);
        EXPECT_EQ(value.getInt(), testCase.asInt) << testCase.what;
        EXPECT_DOUBLE_EQ(value.getFloat(), testCase.asFloat) << testCase.what;
    }
}

TEST(FAttributeValue, BorrowedWideTextBecomesOwnedWhenReadAsEightBit)
{
    static const char16_t wide[] = u"wide";
    FAttributeValue value;
    value.setWideString(wide, true);
    // Reading in the stored width returns the borrowed pointer itself, with no copy.
    EXPECT_EQ(value.getWideString(), wide);
    EXPECT_TRUE(value.isWideString());

    // Reading as 8-bit makes the value convert the text into its own copy and drop the shared
    // flag. The second call returns the same pointer, so the conversion happens once.
    const char* first = value.getString();
    EXPECT_STREQ(first, "wide");
    EXPECT_EQ(value.getFlags() & FAttributeValue::kShared, 0);
    EXPECT_EQ(value.getString(), first);
}

TEST(FAttributeValue, SettersKeepTheEntryMarks)
{
    FAttributeValue value;
    value.setMarks(FAttributeValue::kNotCopied | FAttributeValue::kNotArchived);
    value.setInt(1);
    value.setString("t", true);
    value.setFloat(1.0);
    // Each setter replaces the kind and ownership bits but keeps the marks. Of the three settings
    // only the last kind, kFloat, is left, and the shared bit of the borrowed text is gone.
    EXPECT_EQ(value.getFlags(), FAttributeValue::kFloat | FAttributeValue::kNotCopied | FAttributeValue::kNotArchived);
}

TEST(FAttributeValue, ObjectsAreReleasedOnceAndTheSameObjectChangesNothing)
{
    auto first = makeObject<CmString>("first");
    auto second = makeObject<CmString>("second");
    {
        FAttributeValue value;
        // An adopted object brings a reference that the value takes over, so the test adds one to
        // give away.
        first->addRef();
        value.setObject(first, FAttributeValue::kAdopted);
        EXPECT_EQ(countOf(first), 2u);
        // Setting the same object again neither adds nor drops a reference, whatever ownership is
        // passed.
        value.setObject(first, FAttributeValue::kShared);
        EXPECT_EQ(countOf(first), 2u);
        // The caller's reference handed over again is not kept twice.
        first->addRef();
        // The count is 3 before this call; the value already holds the object, so it releases the
        // extra reference and 2 remain.
        value.setObject(first, FAttributeValue::kAdopted);
        EXPECT_EQ(countOf(first), 2u);
        value.setObject(second, FAttributeValue::kShared);
        EXPECT_EQ(countOf(first), 1u);
        EXPECT_EQ(countOf(second), 2u);
        // With no ownership flag the object is borrowed: second is released, first gains nothing,
        // and the value's destruction leaves first at 1.
        value.setObject(first, 0);
        EXPECT_EQ(countOf(second), 1u);
        EXPECT_EQ(countOf(first), 1u);
    }
    EXPECT_EQ(countOf(first), 1u);
}

TEST(FAttributeValue, ClonesFollowTheCopyRule)
{
    auto shared = makeObject<CmString>("shared");
    auto adopted = makeObject<CmString>("adopted");
    static const char borrowed[] = "borrowed";

    FAttributeValue sharedValue;
    sharedValue.setObject(shared, FAttributeValue::kShared);
    const auto sharedCopy = sharedValue.clone();
    EXPECT_EQ(static_cast<FAttributeValue*>(sharedCopy.get())->getObject(), shared.get());
    // The three holders are the local pointer, the original value and its clone.
    EXPECT_EQ(countOf(shared), 3u);

    FAttributeValue adoptedValue;
    adopted->addRef();
    adoptedValue.setObject(adopted, FAttributeValue::kAdopted);
    const auto adoptedCopy = adoptedValue.clone();
    // An adopted object belongs to one value, so the clone gets an equal object of its own.
    CmObject* cloned = static_cast<FAttributeValue*>(adoptedCopy.get())->getObject();
    EXPECT_NE(cloned, adopted.get());
    EXPECT_TRUE(cloned->isEqual(adopted));

    FAttributeValue borrowedValue;
    borrowedValue.setString(borrowed, true);
    borrowedValue.setMarks(FAttributeValue::kNotCopied);
    const auto borrowedCopy = borrowedValue.clone();
    EXPECT_EQ(static_cast<FAttributeValue*>(borrowedCopy.get())->getBorrowedText(), borrowed);
    // kNotCopied does not stop the value itself from being cloned; the mark is carried over with
    // the other flags.
    EXPECT_EQ(static_cast<FAttributeValue*>(borrowedCopy.get())->getFlags(), borrowedValue.getFlags());

    FAttributeValue ownedValue;
    ownedValue.setWideString(u"owned", false);
    const auto ownedCopy = ownedValue.clone();
    auto* ownedCopyValue = static_cast<FAttributeValue*>(ownedCopy.get());
    EXPECT_NE(ownedCopyValue->getStringObject(), ownedValue.getStringObject());
    EXPECT_EQ(std::u16string(ownedCopyValue->getWideString()), u"owned");
    EXPECT_TRUE(ownedCopyValue->isWideString());
}

TEST(FAttributeValue, NamedEntriesRoundTripTheirTextInItsWidth)
{
    FMemoryStream stream;
    {
        // The inner block ends the writing archive before the stream is rewound and read.
        FSimpleArchive archive(stream, FArchive::kWriting);
        FStringIDAttribute entry("name");
        // The accented letters and the width check below would show a text that came back
        // narrowed.
        entry.setWideString(u"\u00e9t\u00e9", false);
        ASSERT_TRUE(entry.writeTo(archive));
    }
    stream.rewind();
    FSimpleArchive archive(stream, FArchive::kReading, { "CmString" });
    FStringIDAttribute back;
    ASSERT_TRUE(back.readFrom(archive));
    EXPECT_STREQ(back.getName(), "name");
    EXPECT_TRUE(back.isWideString());
    EXPECT_EQ(std::u16string(back.getWideString()), u"\u00e9t\u00e9");
}

TEST(FAttributeValue, IntIdsOrderAsUnsignedNumbers)
{
    const FIntIDAttribute low(0x7FFFFFFF);
    const FIntIDAttribute high(0x80000000);
    // As signed numbers the order would be reversed, since 0x80000000 has the sign bit set.
    EXPECT_LT(low.compare(&high), 0);
    EXPECT_GT(high.compare(&low), 0);
    EXPECT_TRUE(FIntIDAttribute(5).isEqual(&static_cast<const CmObject&>(FIntIDAttribute(5))));
}

TEST(FAttributeValue, NamesCompareCaseSensitively)
{
    const FStringIDAttribute lower("a");
    const FStringIDAttribute upper("A");
    EXPECT_FALSE(lower.isEqual(&upper));
    // Names compare by character code: "a" is 97 and "A" is 65.
    EXPECT_GT(lower.compare(&upper), 0);
    const auto key = FStringIDAttribute::keyFor("a");
    EXPECT_TRUE(key.isEqual(&lower));
}

} // namespace
