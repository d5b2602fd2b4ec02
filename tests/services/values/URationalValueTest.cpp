/*
 * Covers a value that keeps a numerator and a denominator apart but also offers them packed into
 * one int32. fractionOf reads the pair itself, so the tests can tell what is stored from what the
 * packed form can carry. Setting, unpacking, typing and stepping share one rule: a part that would
 * be 0 becomes 1. DependentOf collects change messages while RecordingValueTarget counts updates
 * from typed text and steps, so the two channels are checked apart. The end covers assignment,
 * storage and cloning.
 */
#include "services/values/URationalValue.h"
#include "services/values/UFloatValue.h"
#include "services/values/UIntValue.h"

#include "attributes/FAttributes.h"
#include "core/text/String.h"

#include "ValueListeners.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace {

using TestSupport::DependentOf;
using TestSupport::RecordingValueTarget;
using Messages = std::vector<std::int32_t>;
using Fraction = std::pair<std::int32_t, std::int32_t>;

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

Fraction fractionOf(const URationalValue& value)
{
    return { value.getNumerator(), value.getDenominator() };
}

std::u16string textOf(UValue& value)
{
    String text;
    value.toString(text);
    return text.text16();
}

TEST(URationalValue, PacksIntoTheIntegerView)
{
    auto value = makeObject<URationalValue>();
    EXPECT_EQ(fractionOf(*value), Fraction(1, 1));
    EXPECT_EQ(value->getStyleCode(), 2);
    EXPECT_EQ(value->getMin(), 0);
    EXPECT_EQ(value->getMax(), 100);
    // Both calls are ignored. The reported 0..100 does not limit the packed number either: 3/4
    // reads as 196612.
    value->setMin(-5);
    value->setMax(5);
    EXPECT_EQ(value->getMax(), 100) << "the range is fixed";

    value->setRational(3, 4);
    EXPECT_EQ(value->getValue(), 196612);
    EXPECT_EQ(value->asInterface()->getValue(), 3 * 65536 + 4);

    // The upper 16 bits are the signed numerator and the lower 15 the denominator. The smallest
    // int32 therefore unpacks to -32768 over 0, and that 0 is made 1.
    const struct {
        std::int32_t packed;
        Fraction expected;
    } cases[] = {
        { 5 * 65536 + 8, { 5, 8 } },
        { 65536 + 32768, { 1, 1 } }, // the denominator's bit 15 is lost: 0, then made 1
        { 7 * 65536 + 0xFFFF, { 7, 0x7FFF } },
        { -2 * 65536 + 3, { -2, 3 } }, // the numerator keeps its sign
        { 0, { 1, 1 } },
        { kInt32Min, { -32768, 1 } },
        { kInt32Max, { 32767, 0x7FFF } },
    };
    for (const auto& c : cases) {
        value->setValue(c.packed);
        EXPECT_EQ(fractionOf(*value), c.expected) << c.packed;
    }

    // Numerators beyond 16 bits pack with a defined result: their upper bits drop out.
    value->setRational(kInt32Max, 4);
    // Only the lower 16 bits of the numerator fit: 0xFFFF for the largest int32, and 0 for the
    // smallest, which leaves just the 4.
    EXPECT_EQ(value->getValue(), std::int32_t(0xFFFF0004u));
    value->setRational(kInt32Min, 4);
    EXPECT_EQ(value->getValue(), 4);
}

TEST(URationalValue, SettingValidatesAndTellsOnlyOfChanges)
{
    auto value = makeObject<URationalValue>();
    DependentOf dependent(*value);
    value->setRational(3, 4);
    value->setRational(3, 4);
    // One message for two calls, because the second sets the fraction already held.
    EXPECT_EQ(dependent.take(), Messages { UValue::kMsgChanged });

    value->setDenominator(0);
    EXPECT_EQ(fractionOf(*value), Fraction(3, 1));
    value->setNumerator(0);
    EXPECT_EQ(fractionOf(*value), Fraction(1, 1));
    value->setRational(-3, -4);
    EXPECT_EQ(fractionOf(*value), Fraction(-3, -4)) << "signs are allowed";

    value->setRationalFlags(URationalValue::kPositiveOnly);
    value->setRational(-3, -4);
    EXPECT_EQ(fractionOf(*value), Fraction(-3, 1)) << "one part made positive, the denominator first";
    value->setRational(-3, 4);
    // A negative part is replaced by 1, not turned into its opposite: -3/4 becomes 1/4, not 3/4.
    // In the row above, replacing the denominator was enough, and the numerator stayed at -3.
    EXPECT_EQ(fractionOf(*value), Fraction(1, 4));
    // The clone is a temporary that lives until the end of this statement, so its flags have to be
    // read within it.
    EXPECT_EQ(castObject<URationalValue>(value->clone().get())->getRationalFlags(), URationalValue::kPositiveOnly);
}

TEST(URationalValue, TextsReadAndWriteFractions)
{
    auto value = makeObject<URationalValue>();
    auto target = makeObject<RecordingValueTarget>();
    value->setTarget(target.get(), 0, false);
    // Each part is cut to a whole number and held to int32, so "2,5/4" is 2/4 and 99999999999
    // becomes the largest int32. A missing denominator is 1, and "C" stands for 4/4. The stored
    // pair keeps its signs as typed, but the text puts the minus in front: 3 over -4 shows as
    // "-3/4". Fractions are not reduced.
    const struct {
        const char16_t* typed;
        Fraction expected;
        const char16_t* shown;
    } cases[] = {
        { u"6/8", { 6, 8 }, u"6/8" },
        { u"C", { 4, 4 }, u"4/4" },
        { u"0/4", { 1, 4 }, u"1/4" },
        { u"x", { 1, 1 }, u"1/1" },
        { u"7", { 7, 1 }, u"7/1" },
        { u"2,5/4", { 2, 4 }, u"2/4" },
        { u"-3/4", { -3, 4 }, u"-3/4" },
        { u"3/-4", { 3, -4 }, u"-3/4" },
        { u"", { 1, 1 }, u"1/1" },
        { u"99999999999/2", { kInt32Max, 2 }, u"2147483647/2" },
        { u"-99999999999/1e300", { kInt32Min, kInt32Max }, u"-2147483648/2147483647" },
    };
    std::int32_t updates = 0;
    for (const auto& c : cases) {
        value->asInterface()->setText(c.typed);
        EXPECT_EQ(fractionOf(*value), c.expected) << std::u16string(c.typed).size();
        EXPECT_EQ(textOf(*value), c.shown);
        EXPECT_EQ(target->updates, ++updates) << "every typed text tells the target";
    }
    // A null text is taken like an empty one.
    value->asInterface()->setText(nullptr);
    EXPECT_EQ(fractionOf(*value), Fraction(1, 1));
    value->setTarget(nullptr, 0, false);
}

TEST(URationalValue, StepsMoveTheNumeratorAndNotify)
{
    auto value = makeObject<URationalValue>();
    auto target = makeObject<RecordingValueTarget>();
    value->setTarget(target.get(), 0, false);
    DependentOf dependent(*value);
    value->setRational(3, 4);
    static_cast<void>(dependent.take());

    value->increment();
    EXPECT_EQ(fractionOf(*value), Fraction(4, 4));
    // The one update is the step's; setRational above reached the dependent but not the target.
    EXPECT_EQ(target->updates, 1);
    EXPECT_EQ(dependent.take(), Messages { UValue::kMsgChanged });
    value->decrement();
    value->decrement();
    EXPECT_EQ(fractionOf(*value), Fraction(2, 4));
    value->setRational(1, 4);
    value->decrement();
    // Steps down therefore stop at 1 and do not reach negative numerators from above.
    EXPECT_EQ(fractionOf(*value), Fraction(1, 4)) << "0 is made 1 again";

    // The ends of int32 hold; the target still hears of the step.
    value->setRational(kInt32Max, 4);
    const std::int32_t before = target->updates;
    value->increment();
    EXPECT_EQ(fractionOf(*value), Fraction(kInt32Max, 4));
    EXPECT_EQ(target->updates, before + 1);
    value->setRational(kInt32Min, 4);
    value->decrement();
    EXPECT_EQ(fractionOf(*value), Fraction(kInt32Min, 4));
    value->setTarget(nullptr, 0, false);
}

TEST(URationalValue, AssignsFractionsOrIntegers)
{
    auto value = makeObject<URationalValue>();
    auto other = makeObject<URationalValue>();
    // 70000 needs more than 16 bits; packed, it would come back as 70000 - 65536 = 4464.
    other->setRational(70000, 3);
    value->assignFrom(other.get());
    EXPECT_EQ(fractionOf(*value), Fraction(70000, 3)) << "whole, not through the packed integer";

    auto number = makeObject<UIntValue>(0, kInt32Max);
    // An integer source is unpacked, here 327688 into 5/8. Its range must reach that far, or the
    // number would be clamped before it is assigned.
    number->setValue(5 * 65536 + 8);
    value->assignFrom(number.get());
    EXPECT_EQ(fractionOf(*value), Fraction(5, 8));
    value->assignFrom(nullptr);
    EXPECT_EQ(fractionOf(*value), Fraction(5, 8));

    // A float value takes the fraction's quotient.
    auto floatValue = makeObject<UFloatValue>(0, 1);
    value->setRational(3, 4);
    // Taking the packed integer 196612 instead would clamp to the maximum of 1.
    floatValue->assignFrom(value.get());
    EXPECT_FLOAT_EQ(floatValue->getFloat(), 0.75f);
}

TEST(URationalValue, PersistsThePackedValueAndClonesTheFraction)
{
    auto value = makeObject<URationalValue>();
    value->setRational(6, 8);
    auto attributes = makeObject<FAttributes>();
    ASSERT_TRUE(value->storeAttributes(*attributes));
    std::int64_t stored = 0;
    ASSERT_TRUE(attributes->getInt("Value", stored));
    // Storage holds the packed number, 393224, so a restored fraction has only the bits that fit.
    // 6/8 comes back unreduced.
    EXPECT_EQ(stored, 6 * 65536 + 8);
    ASSERT_TRUE(attributes->getInt("Max", stored));
    EXPECT_EQ(stored, 100);

    auto restored = makeObject<URationalValue>();
    ASSERT_TRUE(restored->restoreAttributes(*attributes));
    EXPECT_EQ(fractionOf(*restored), Fraction(6, 8));

    const IPtr<CmObject> copy = value->clone();
    auto* rational = castObject<URationalValue>(copy.get());
    ASSERT_NE(rational, nullptr);
    EXPECT_EQ(fractionOf(*rational), Fraction(6, 8));
}

} // namespace
