/*
 * Moves variants into and out of tagged records and attribute sets and checks who owns the texts
 * and objects afterwards. Ownership shows in the type numbers and in the reference counts of the
 * test objects. Records and variants number their kinds differently: in a record 2 is a double, 4
 * an 8-bit text, 8 an object and 16 the owner bit, while a variant uses 4, 8, 2 and 0x20 for
 * these. A type number from one side therefore can't be used on the other.
 */
#include "objects/CmVariant.h"

#include "core/text/AttributeVariant.h"
#include "core/text/ConstString.h"
#include "objects/CmDelegatingUnknown.h"
#include "tests/core/ReferenceCount.h"
#include "tests/objects/FakeAttributeSet.h"
#include "tests/objects/Number.h"
#include "tests/objects/PlainComponent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace TestSupport;

// The owner bit already set in the target record decides the result. Without it the record
// receives the variant's own pointer; with it, a copy of the text or a reference to the object.
TEST(CmVariantRecords, ToTaggedValueSharesOrCopiesAsTheRecordAsks)
{
    const char text[] = "abc";
    const CmVariant variant(text, false);
    AttributeVariant shared;
    variant.toTaggedValue(shared);
    EXPECT_EQ(shared.getType(), 4);
    EXPECT_EQ(shared.getText8(), text);

    AttributeVariant owning;
    // The single zero byte is an empty text, adopted just to set the owner bit. The type then
    // reads 4 + 16 = 20 after the call.
    owning.adoptText(static_cast<char*>(std::calloc(1, 1))); // an owned record asks for a copy
    variant.toTaggedValue(owning);
    EXPECT_EQ(owning.getType(), 20);
    EXPECT_NE(owning.getText8(), text);
    EXPECT_STREQ(owning.getText8(), "abc");

    AttributeVariant wide;
    wide.adoptText(static_cast<char*>(std::calloc(1, 1)));
    CmVariant(u"xy", false).toTaggedValue(wide);
    // This is 32 for a 16-bit text plus 16 for the owner.
    EXPECT_EQ(wide.getType(), 48);

    const IPtr<Number> number = newNumber(1);
    const CmVariant holding(static_cast<FObject*>(number.get()));
    AttributeVariant objectRecord;
    holding.toTaggedValue(objectRecord);
    EXPECT_EQ(objectRecord.getType(), 8);
    // Holding the object sets the owner bit, so the same call that gave 8 now gives 8 + 16 = 24.
    // The count stays at 2, the test and the record, because the record's earlier reference is
    // given up for the new one.
    objectRecord.holdObject(IPtr<FUnknown>(static_cast<FObject*>(number.get())));
    holding.toTaggedValue(objectRecord);
    EXPECT_EQ(objectRecord.getType(), 24);
    EXPECT_EQ(countOf(number), 2u) << "the record holds a reference";
    objectRecord.clear();
    EXPECT_EQ(countOf(number), 1u);

    AttributeVariant plain;
    // One record takes several values in turn, so each call must replace the kind left by the one
    // before, down to 0 for the empty variant.
    CmVariant(std::int64_t(-3)).toTaggedValue(plain);
    EXPECT_EQ(plain.getType(), 1);
    EXPECT_EQ(plain.getInt(), -3);
    CmVariant(2.5).toTaggedValue(plain);
    EXPECT_EQ(plain.getType(), 2);
    CmVariant().toTaggedValue(plain);
    EXPECT_EQ(plain.getType(), 0);
}

// A new record has no owner bit to ask, so the choice is fixed: texts are borrowed and objects get
// a reference. The text must therefore outlive the record.
TEST(CmVariantRecords, ANewRecordSharesTextsAndReferencesObjects)
{
    const char text[] = "abc";
    const IPtr<Number> number = newNumber(1);
    {
        // The variant is a temporary and is gone after this statement. The record stays usable
        // because it points at the array above, not into the variant.
        const AttributeVariant record = CmVariant(text, false).toNewTaggedValue();
        EXPECT_EQ(record.getType(), 4);
        EXPECT_EQ(record.getText8(), text);
        EXPECT_EQ(CmVariant(u"xy", false).toNewTaggedValue().getType(), 32);
        EXPECT_EQ(CmVariant(std::int64_t(-3)).toNewTaggedValue().getInt(), -3);
        EXPECT_EQ(CmVariant(2.5).toNewTaggedValue().getFloat(), 2.5);
        EXPECT_EQ(CmVariant().toNewTaggedValue().getType(), 0);
        // A null object leaves nothing to refer to, so the record is empty and not of the object
        // kind.
        EXPECT_EQ(CmVariant(static_cast<FObject*>(nullptr)).toNewTaggedValue().getType(), 0);

        const AttributeVariant objectRecord = CmVariant(static_cast<FObject*>(number.get())).toNewTaggedValue();
        EXPECT_EQ(objectRecord.getType(), 24);
        EXPECT_EQ(countOf(number), 2u) << "the record holds a reference";
    }
    EXPECT_EQ(countOf(number), 1u);
}

// The kind is compared before the value, in the order of the record's type numbers: integer,
// double, 8-bit text, object, 16-bit text. That is why the integer 9 comes before the double 1.
TEST(CmVariantRecords, RecordsOrderByKindThenValue)
{
    const IPtr<Number> one = newNumber(1);
    const IPtr<Number> two = newNumber(2);
    // Builds a record from a setter so that a table row can hold finished records.
    const auto record = [](auto set) {
        AttributeVariant made;
        set(made);
        return made;
    };
    struct Row {
        const char* what;
        AttributeVariant first;
        AttributeVariant second;
        std::int32_t order;
    };
    // Within one kind the value decides. ABC comes before abd because c comes before d once case
    // is ignored, and a null text comes after even zzz. In the last row the types are 20 and 4,
    // yet both texts are empty and the owner bit is left out, so the order is 0.
    const Row rows[] = {
        { "integer before double", record([](auto& r) { r.setInt(9); }), record([](auto& r) { r.setFloat(1); }), -1 },
        { "double before text", record([](auto& r) { r.setFloat(9); }), record([](auto& r) { r.setText("a"); }), -1 },
        { "object before 16-bit text", record([&](auto& r) { r.setObject(static_cast<FObject*>(one.get())); }),
            record([](auto& r) { r.setText(u"a"); }), -1 },
        { "integers by value", record([](auto& r) { r.setInt(-5); }), record([](auto& r) { r.setInt(3); }), -1 },
        { "doubles by value", record([](auto& r) { r.setFloat(2.5); }), record([](auto& r) { r.setFloat(2.5); }), 0 },
        { "texts ignore case", record([](auto& r) { r.setText("ABC"); }), record([](auto& r) { r.setText("abd"); }),
            -1 },
        { "equal texts", record([](auto& r) { r.setText(u"Hello"); }), record([](auto& r) { r.setText(u"hELLO"); }),
            0 },
        { "a null text last", record([](auto& r) { r.setText(static_cast<const char*>(nullptr)); }),
            record([](auto& r) { r.setText("zzz"); }), 1 },
        { "two null texts", record([](auto& r) { r.setText(static_cast<const char16_t*>(nullptr)); }),
            record([](auto& r) { r.setText(static_cast<const char16_t*>(nullptr)); }), 0 },
        { "objects by compare", record([&](auto& r) { r.setObject(static_cast<FObject*>(two.get())); }),
            record([&](auto& r) { r.setObject(static_cast<FObject*>(one.get())); }), 1 },
        { "the owner bit does not count", record([](auto& r) { r.adoptText(static_cast<char*>(std::calloc(1, 1))); }),
            record([](auto& r) { r.setText(""); }), 0 },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CmVariant::compareTaggedValues(row.first, row.second), row.order) << row.what;
        // Swapping the records must flip the sign, or a sort using this order could contradict
        // itself.
        EXPECT_EQ(CmVariant::compareTaggedValues(row.second, row.first), -row.order) << row.what << ", reversed";
    }
}

// Texts arrive as copies that the variant owns. For objects the record's owner bit decides whether
// the variant takes a reference or just borrows.
TEST(CmVariantRecords, FromTaggedValueCopiesTextsAndReferencesOwnedObjects)
{
    CmVariant variant;
    AttributeVariant record;
    record.setText("text");
    variant.fromTaggedValue(record);
    EXPECT_EQ(variant.getType(), CmVariant::kText8 | CmVariant::kOwned);
    EXPECT_STREQ(variant.getString(), "text");
    record.setText(u"wide");
    variant.fromTaggedValue(record);
    EXPECT_EQ(variant.getType(), CmVariant::kText16 | CmVariant::kOwned);

    const IPtr<Number> number = newNumber(5);
    record.holdObject(IPtr<FUnknown>(static_cast<FObject*>(number.get())));
    variant.fromTaggedValue(record);
    EXPECT_EQ(variant.getType(), CmVariant::kObject | CmVariant::kOwned);
    EXPECT_EQ(variant.getObject(), number.get());
    EXPECT_EQ(countOf(number), 3u) << "the test, the record and the variant";
    // Two references go away from here on: the record gives up its own now, and the variant gives
    // up its own in the next conversion. That brings the count from 3 to 1.
    record.setObject(static_cast<FObject*>(number.get()));
    variant.fromTaggedValue(record);
    EXPECT_EQ(variant.getType(), CmVariant::kObject) << "a borrowed object stays borrowed";
    EXPECT_EQ(countOf(number), 1u);

    record.setFloat(1.5);
    variant.fromTaggedValue(record);
    EXPECT_EQ(variant.getFloat(), 1.5);
    record.clear();
    variant.fromTaggedValue(record);
    EXPECT_TRUE(variant.isEmpty());
}

TEST(CmVariantRecords, OwnershipOfTextsObjectsAndWrappers)
{
    const IPtr<Number> number = newNumber(2);
    {
        CmVariant borrowed(static_cast<FObject*>(number.get()));
        EXPECT_FALSE(borrowed.isOwned());
        EXPECT_EQ(countOf(number), 1u) << "a library object is stored without a reference";

        // A copied variant never shares the borrowed object. It owns a clone, which is equal in
        // value but has another address.
        CmVariant copy(borrowed);
        EXPECT_TRUE(copy.isOwned());
        EXPECT_NE(copy.getObject(), number.get()) << "assign clones";
        EXPECT_TRUE(copy.isEqual(&borrowed));

        char text[] = "shared";
        CmVariant pointing(text, false);
        CmVariant owning;
        owning = pointing;
        // Changing the source after the assignment tells a copy from a shared pointer, which would
        // now read "Shared".
        text[0] = 'S';
        EXPECT_STREQ(owning.getString(), "shared") << "an owned copy";
        EXPECT_TRUE(owning.isOwned());

        auto* component = new PlainComponent(1);
        {
            // A component that is no library object is put into a wrapper. The variant owns the
            // wrapper, and the wrapper holds the second reference to the component.
            CmVariant wrapped(static_cast<FUnknown*>(component));
            EXPECT_TRUE(wrapped.isOwned());
            ASSERT_NE(wrapped.getObjectOfClass("CmDelegatingUnknown"), nullptr);
            EXPECT_EQ(component->count(), 2u);
            wrapped.setInt(1);
            EXPECT_EQ(component->count(), 1u) << "clearing released the wrapper";
            EXPECT_EQ(wrapped.getObjectOfClass("CmDelegatingUnknown"), nullptr);
        }
        // This returns the reference the component was created with, the last one left.
        component->release();
        CmVariant flag;
        // There is no kind for truth values; true is stored as the integer 1.
        flag.setBool(true);
        EXPECT_EQ(flag.getType(), CmVariant::kInteger);
        EXPECT_EQ(flag.getInt(), 1);
        flag.setOwned(true);
        EXPECT_FALSE(flag.isOwned()) << "an integer owns nothing";
    }
    // The count is taken outside the block, when the variants in it are destroyed, so a component
    // kept by mistake would show up here.
    EXPECT_EQ(PlainComponent::living(), 0);
}

// Each form holds two attributes, the type first and then a value, and this is so even for the
// empty variant.
TEST(CmVariantRecords, AttributeFormRoundTripsEveryKind)
{
    const IPtr<Number> number = newNumber(4);
    const CmVariant variants[] = { CmVariant(), CmVariant(std::int64_t(-9)), CmVariant(0.25), CmVariant("eight", true),
        CmVariant(u"sixteen", false), CmVariant(static_cast<FObject*>(number.get())) };
    for (const CmVariant& variant : variants) {
        SCOPED_TRACE(variant.getType());
        TestSupport::FakeAttributeSet attributes;
        ASSERT_TRUE(variant.storeAttributes(attributes));
        EXPECT_EQ(attributes.nameAt(0), "type");
        EXPECT_EQ(attributes.count(), 2u);
        // The target starts with 77, so a restore that left the old value in place would be
        // noticed, above all for the empty variant.
        CmVariant read(std::int64_t(77));
        ASSERT_TRUE(read.restoreAttributes(attributes));
        EXPECT_EQ(read.getKind(), variant.getKind());
        EXPECT_TRUE(read.isEqual(&variant));
        // Ownership is not carried over from the source. The borrowed 16-bit text and the borrowed
        // object both come back owned, while numbers and the empty variant own nothing.
        EXPECT_EQ(read.isOwned(), read.getKind() == CmVariant::kObject || read.isText());
    }
    EXPECT_EQ(countOf(number), 1u);
}

// A stored type may name at most one kind, with or without the owner bit 0x20. Anything else is
// refused and leaves the variant empty.
TEST(CmVariantRecords, HostileAttributeFormsAreRefusedOrNormalised)
{
    struct Row {
        const char* name;
        std::int64_t type;
        bool accepted;
        std::uint16_t kind;
    };
    // The kind bits are 1, 2, 4, 8 and 0x10, so 0x03 names two kinds and 0x40 names none. The type
    // has to be checked before it is narrowed: 0x10001 cut to 16 bits would be 1 and pass for an
    // integer.
    const Row rows[] = {
        { "integer and object bits", 0x03, false, 0 },
        { "object and owned integer bits", 0x23, false, 0 },
        { "text bits together", 0x18 | 0x20, false, 0 },
        { "unknown bit", 0x40, false, 0 },
        { "beyond 16 bits", 0x10001, false, 0 },
        { "negative", -1, false, 0 },
        { "owned integer", 0x21, true, CmVariant::kInteger },
        { "owned empty", 0x20, true, CmVariant::kEmpty },
        { "owned text without str", 0x28, true, CmVariant::kText8 },
        { "owned object without obj", 0x22, true, CmVariant::kObject },
        { "owned double without fValue", 0x24, true, CmVariant::kFloat },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestSupport::FakeAttributeSet attributes;
        EXPECT_TRUE(attributes.setInt("type", row.type, 0));
        EXPECT_TRUE(attributes.setInt("lValue", 0x4141414141414141, 0)); // never a pointer
        // The variant starts with an owned text, so the checks below also show that a refused
        // restore drops the old value.
        CmVariant variant("before", true);
        EXPECT_EQ(variant.restoreAttributes(attributes), row.accepted);
        EXPECT_EQ(variant.getKind(), row.kind);
        // The owner bit in the form is not taken over by itself. Type 0x28 without a text gives
        // the 8-bit text kind with a null pointer and nothing to free.
        EXPECT_FALSE(variant.isOwned()) << "nothing owned that the variant did not make";
        EXPECT_EQ(variant.getString(), nullptr);
        EXPECT_EQ(variant.getObject(), nullptr);
        // Without its own attribute the double is 0.0; the integer attribute is not used in its
        // place.
        if (row.kind == CmVariant::kFloat) {
            EXPECT_EQ(variant.getFloat(), 0.0);
        }
    }

    TestSupport::FakeAttributeSet missingType;
    EXPECT_TRUE(missingType.setText("str", ConstString("x")));
    CmVariant variant(std::int64_t(1));
    // The type is required even when a text is present. The failure also clears the integer 1 the
    // variant held.
    EXPECT_FALSE(variant.restoreAttributes(missingType));
    EXPECT_TRUE(variant.isEmpty());

    TestSupport::FakeAttributeSet wrongWidth;
    EXPECT_TRUE(wrongWidth.setInt("type", CmVariant::kText16, 0));
    EXPECT_TRUE(wrongWidth.setText("str", ConstString("narrow")));
    ASSERT_TRUE(variant.restoreAttributes(wrongWidth));
    EXPECT_EQ(std::u16string(variant.getWideString()), u"narrow") << "the type decides the width";
}
