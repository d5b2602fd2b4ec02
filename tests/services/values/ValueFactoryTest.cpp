/*
 * Checks that the class factory makes value objects by name and by class id, and that they start
 * in the expected state. Creation by name is compared with the class record: parent, reported name
 * and type tests along the chain of bases. Creation by class id is checked for the exact id bytes,
 * the interface view handed out and the reference count. The two ways are tested apart because
 * they can leave the same class in a different first state, as UIntDefValue shows with its flag.
 */
#include "services/values/UColorValue.h"
#include "services/values/UDateValue.h"
#include "services/values/UFloatDefValue.h"
#include "services/values/UFloatTransformValue.h"
#include "services/values/UIntDefValue.h"
#include "services/values/URationalValue.h"
#include "services/values/URecentStringListValue.h"
#include "services/values/USecondsValue.h"
#include "services/values/UStringListValue.h"
#include "services/values/UStringValue.h"
#include "services/values/UYesNoValue.h"
#include "services/values/ValueClassIds.h"

#include "core/base/ClassFactory.h"
#include "core/base/MetaClass.h"
#include "core/text/String.h"
#include "objects/CmDate.h"
#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// The factory hands out a bare FUnknown, so the cast has to find the UValue behind it. Callers
// assert the result before they use it.
IPtr<UValue> createdByName(const char* name)
{
    IPtr<FUnknown> made = ClassFactory::instance(true)->createByName(name);
    return IPtr<UValue>(castObject<UValue>(made.get()));
}

std::u16string textOf(UValue& value)
{
    String text;
    value.toString(text);
    return text.text16();
}

// One class to make by name: the parent its record must give, and a check of the state of a fresh
// object. The check takes a UValue and casts down where it needs the members of the class, which
// is valid because the class name has been compared by then.
struct NamedCase {
    const char* name;
    const char* parent;
    std::function<void(UValue&)> check;
};

TEST(ValueFactory, EveryNameMakesItsClassInItsFirstState)
{
    const NamedCase cases[] = {
        { "UValue", "CmObject",
            [](UValue& v) {
                EXPECT_EQ(v.getValue(), 0);
                EXPECT_EQ(v.getStyleCode(), 1);
            } },
        { "UIntValue", "UValue",
            [](UValue& v) {
                EXPECT_EQ(v.getMin(), 0);
                EXPECT_EQ(v.getMax(), 1);
                EXPECT_EQ(v.getValue(), 0);
            } },
        { "UIntDefValue", "UIntValue",
            [](UValue& v) {
                // Starts at -1 so that the 0 checked below proves the default was written.
                std::int32_t defaultValue = -1;
                EXPECT_TRUE(v.getDefault(&defaultValue));
                EXPECT_EQ(defaultValue, 0);
                EXPECT_EQ(v.getMax(), 1);
                // Made by name the flag is off; the same class made by its id has it on, as the
                // last test checks.
                EXPECT_FALSE(v.isFlagA());
            } },
        { "UFloatValue", "UValue",
            [](UValue& v) {
                auto& f = static_cast<UFloatValue&>(v);
                EXPECT_EQ(f.getMinFloat(), 0.0f);
                EXPECT_EQ(f.getMaxFloat(), 1.0f);
                EXPECT_EQ(f.getFloat(), 0.0f);
                EXPECT_EQ(f.getPrecision(), 4);
                // The plain float class has no default to give, and the null pointer is accepted
                // when it says so. UFloatDefValue below does have one.
                EXPECT_FALSE(f.getDefault(nullptr));
            } },
        { "UFloatDefValue", "UFloatValue",
            [](UValue& v) {
                float defaultValue = -1;
                EXPECT_TRUE(v.getDefaultFloat(&defaultValue));
                EXPECT_EQ(defaultValue, 0.0f);
                EXPECT_EQ(v.getMaxFloat(), 1.0f);
            } },
        { "UStringValue", "UValue", [](UValue& v) { EXPECT_EQ(textOf(v), u""); } },
        { "UStringListValue", "UIntDefValue",
            [](UValue& v) {
                auto& list = static_cast<UStringListValue&>(v);
                EXPECT_EQ(list.getCount(), 0);
                // An empty list has nothing to choose, so value and both ends of the range are -1
                // instead of the 0 and 1 that UIntDefValue starts with.
                EXPECT_EQ(v.getValue(), -1);
                EXPECT_EQ(v.getMin(), -1);
                EXPECT_EQ(v.getMax(), -1);
                EXPECT_EQ(textOf(v), u"");
            } },
        { "URecentStringListValue", "UStringListValue",
            [](UValue& v) { EXPECT_EQ(static_cast<URecentStringListValue&>(v).getMaxRecent(), 5); } },
        { "URationalValue", "UValue",
            [](UValue& v) {
                EXPECT_EQ(static_cast<URationalValue&>(v).getNumerator(), 1);
                EXPECT_EQ(static_cast<URationalValue&>(v).getDenominator(), 1);
            } },
        { "USecondsValue", "UIntValue",
            [](UValue& v) {
                EXPECT_EQ(v.getValue(), 0);
                EXPECT_EQ(v.getMax(), std::numeric_limits<std::int32_t>::max());
                EXPECT_EQ(static_cast<USecondsValue&>(v).getExtra(), 0);
            } },
        { "UDateValue", "UIntValue",
            [](UValue& v) {
                // A new date value holds the current day as a Julian day number, so the expected
                // number is worked out when the test runs.
                CmDate today;
                today.setToday();
                EXPECT_EQ(v.getValue(), std::int32_t(today.getJulianDayNumber()));
                EXPECT_TRUE(v.isFlagA());
                EXPECT_EQ(static_cast<UDateValue&>(v).getDateStyle(), 0);
            } },
        { "UColorValue", "UValue", [](UValue& v) { EXPECT_EQ(std::uint32_t(v.getValue()), 0xFF000000u); } },
    };
    for (const NamedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MetaClass* record = ClassFactory::instance(true)->findByName(c.name);
        ASSERT_NE(record, nullptr);
        // Asserted and not just expected, since the next line reads the parent's name through this
        // pointer.
        ASSERT_NE(record->getParent(), nullptr);
        EXPECT_STREQ(record->getParent()->getName(), c.parent);
        IPtr<UValue> value = createdByName(c.name);
        ASSERT_TRUE(value);
        EXPECT_STREQ(value->getClassName(), c.name);
        // The object must point at the very record the factory found by name, not at another
        // record with equal content.
        EXPECT_EQ(value->getMetaClass(), record);
        EXPECT_TRUE(value->getStateFlag());
        c.check(*value);
    }
}

TEST(ValueFactory, TypeTestsFollowTheClassTree)
{
    // The bases run from the nearest parent up to UValue. CmObject and FObject are common to all
    // these classes and are tested after the inner loop.
    const std::vector<std::pair<const char*, std::vector<const char*>>> chains {
        { "UIntDefValue", { "UIntValue", "UValue" } },
        { "USecondsValue", { "UIntValue", "UValue" } },
        { "UDateValue", { "UIntValue", "UValue" } },
        { "UStringListValue", { "UIntDefValue", "UIntValue", "UValue" } },
        { "URecentStringListValue", { "UStringListValue", "UIntDefValue", "UIntValue", "UValue" } },
        { "UFloatDefValue", { "UFloatValue", "UValue" } },
        { "URationalValue", { "UValue" } },
        { "UColorValue", { "UValue" } },
        { "UStringValue", { "UValue" } },
    };
    for (const auto& [name, bases] : chains) {
        IPtr<UValue> value = createdByName(name);
        ASSERT_TRUE(value) << name;
        // With true as its second argument isTypeOf must also answer for the names of base
        // classes, not just for the class itself.
        for (const char* base : bases)
            EXPECT_TRUE(value->isTypeOf(base, true)) << name << " is a " << base;
        EXPECT_TRUE(value->isTypeOf("CmObject", true) && value->isTypeOf("FObject", true)) << name;
    }
    // UYesNoValue reports the name and record of UValue, so neither can tell the two classes apart
    // at run time.
    EXPECT_STREQ(UYesNoValue().getClassName(), "UValue");
    EXPECT_STREQ(UYesNoValue().getMetaClass()->getName(), "UValue");
}

TEST(ValueFactory, ClassIdsMakeValuesBehindTheirInterface)
{
    // The bytes are written out in the order bytes() returns them. Callers find a class by its id,
    // so a changed byte would make the class unreachable for whoever holds the old id.
    const struct {
        FUID classId;
        const char* className;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        { ValueClassIds::kValue, "UValue",
            { 0xD2, 0xD7, 0x67, 0xF5, 0xA3, 0xB7, 0x4B, 0x44, 0x8A, 0x8A, 0x83, 0xFD, 0x04, 0xC1, 0xB4, 0x89 } },
        { ValueClassIds::kFloatDefValue, "UFloatDefValue",
            { 0x61, 0x20, 0xB9, 0xB1, 0x7B, 0x64, 0x44, 0xD5, 0xA6, 0xFF, 0xFC, 0x83, 0xC0, 0xE7, 0xC1, 0xC7 } },
        { ValueClassIds::kStringValue, "UStringValue",
            { 0x96, 0x51, 0x2E, 0xB9, 0x2D, 0xE8, 0x49, 0x60, 0xB2, 0x68, 0x4A, 0x13, 0x1C, 0xF7, 0xC5, 0xF8 } },
        { ValueClassIds::kStringListValue, "UStringListValue",
            { 0x57, 0x30, 0x77, 0x2A, 0x32, 0xDA, 0x49, 0x50, 0xBD, 0x57, 0xEC, 0x7C, 0x82, 0x1E, 0xDC, 0x4E } },
        { ValueClassIds::kIntDefValue, "UIntDefValue",
            { 0x03, 0x7B, 0x1E, 0x33, 0xF3, 0x64, 0x45, 0x39, 0x92, 0xF2, 0x09, 0xB8, 0x26, 0x02, 0xC8, 0x0B } },
        { ValueClassIds::kFloatTransformValue, "UFloatTransformValue",
            { 0x84, 0x64, 0x20, 0x5A, 0x8C, 0x3F, 0x40, 0xAD, 0xB1, 0x27, 0x3E, 0x73, 0xE5, 0xE4, 0x85, 0xB7 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(std::memcmp(c.classId.bytes(), c.bytes.data(), 16), 0);
        IPtr<FUnknown> made = ClassFactory::instance(true)->createByClassId(c.classId);
        ASSERT_TRUE(made);
        // The creator returns the IValue2 view typed as FUnknown, which is what makes this plain
        // static_cast valid. The query on the next line must lead to the same address.
        auto* view = static_cast<IValue2*>(made.get());
        auto asked = queryAs<IValue2>(made.get());
        EXPECT_EQ(asked.get(), view) << "the creator answers the IValue2 view";
        auto* value = castObject<UValue>(made.get());
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value->getClassName(), c.className);
        // made and asked hold one reference each; view and value are raw pointers and add none. A
        // count of 3 would mean the creator left an extra reference behind, and the object would
        // never be freed.
        EXPECT_EQ(TestSupport::countOf(value), 2u) << "one reference for the caller, one for the query";
    }

    // Same first state as the UValue made by name: value 0 and style code 1.
    IPtr<FUnknown> plain = ClassFactory::instance(true)->createByClassId(ValueClassIds::kValue);
    auto* value = castObject<UValue>(plain.get());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getValue(), 0);
    EXPECT_EQ(value->getStyleCode(), 1);

    // The range matches the one made by name, with a maximum of 1, and kOption2 is off, but flag A
    // is set.
    IPtr<FUnknown> intDef = ClassFactory::instance(true)->createByClassId(ValueClassIds::kIntDefValue);
    auto view = queryAs<IValue2>(intDef.get());
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->getOption(IValue2::kOption2));
    EXPECT_EQ(view->getMax(), 1);
    auto* intDefValue = castObject<UIntDefValue>(intDef.get());
    ASSERT_NE(intDefValue, nullptr);
    EXPECT_TRUE(intDefValue->isFlagA()) << "unlike the one made by name";

    // UFloatTransformValue is reached here through its own interface; a new one has no transform
    // installed.
    IPtr<FUnknown> transform = ClassFactory::instance(true)->createByClassId(ValueClassIds::kFloatTransformValue);
    auto target = queryAs<IValueTransformTarget>(transform.get());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->getTransform(), nullptr);
}

} // namespace
