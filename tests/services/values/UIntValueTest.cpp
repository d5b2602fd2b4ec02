/*
 * Checks the arithmetic of integer values where it is easiest to get wrong: clamping and wrapping
 * at the ends of a range, steps at the limits of int32, typed calculator text, and floats turned
 * into integers. constrain shows the bare result, while setters, steps and text entry show what
 * ends up stored. Moving a bound, normalizing and previewing are checked for their effect on the
 * value. The last test adds a default that can be reset to and that a clone must carry.
 */
#include "services/values/UIntValue.h"
#include "services/values/UIntDefValue.h"

#include "core/text/String.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

TEST(UIntValue, ConstrainClampsOrWraps)
{
    // Wrapping counts both ends, so 0..3 has a period of 4: 6 becomes 2 and -4 becomes 0. With the
    // minimum above the maximum, the maximum wins whether or not the value wraps. In the last row
    // the period is 2^31 + 10, so -2^31 wraps to 10; that sum needs more than 32 bits.
    struct Case {
        std::int32_t minimum, maximum;
        bool wraps;
        std::int32_t given, kept;
    } cases[] = {
        { 0, 3, true, 4, 0 }, { 0, 3, true, -1, 3 }, { 0, 3, true, 6, 2 }, { 0, 3, true, -4, 0 }, { 0, 3, true, 2, 2 },
        { 0, 3, false, 9, 3 }, { 0, 3, false, -2, 0 }, { 5, 2, false, 4, 2 }, // minimum above maximum: the maximum
        { 5, 2, true, 9, 2 }, // no wrapping over an empty range
        { kInt32Min, kInt32Max, true, kInt32Max, kInt32Max },
        { -10, kInt32Max, true, kInt32Min, 10 }, // a span beyond int32: 2^31 + 10 values
    };
    for (const Case& c : cases) {
        UIntValue value(c.minimum, c.maximum);
        value.setWraps(c.wraps);
        EXPECT_EQ(value.constrain(c.given), c.kept) << c.minimum << ".." << c.maximum << " " << c.given;
    }
}

TEST(UIntValue, StepsWrapAroundOrStopAtTheEnds)
{
    auto value = makeObject<UIntValue>(0, 3);
    value->setValue(3);
    value->increment();
    // Without wrapping, a step beyond the maximum changes nothing.
    EXPECT_EQ(value->getValue(), 3);
    value->setWraps(true);
    // setWraps and the view's kWrapAround option are the same setting.
    EXPECT_TRUE(value->asInterface()->getOption(IValue2::kWrapAround));
    value->increment();
    EXPECT_EQ(value->getValue(), 0);
    value->decrement();
    EXPECT_EQ(value->getValue(), 3);

    // The ends of the int32 range never overflow.
    auto wide = makeObject<UIntValue>(kInt32Min, kInt32Max);
    wide->setValue(kInt32Max);
    // Adding 1 to the largest int32 would be signed overflow, which C++ leaves undefined, so the
    // end has to be noticed before the sum is formed.
    wide->increment();
    EXPECT_EQ(wide->getValue(), kInt32Max);
    wide->setWraps(true);
    wide->increment();
    EXPECT_EQ(wide->getValue(), kInt32Min);
    wide->decrement();
    EXPECT_EQ(wide->getValue(), kInt32Max);
}

TEST(UIntValue, TypedTextWorksAsACalculator)
{
    const std::u16string manyDigits = u"1" + std::u16string(100000, u'0');
    // The number is applied to the current value of 10 when an operator follows, and replaces it
    // otherwise. The sum is done with fractions and cut at the end: "1,5*" is 15, "4/" is 2.5 and
    // stored as 2. Division by zero leaves 10. Results are clamped to 0..100, so "-7" gives 0 and
    // "1e400-" falls to 0 as well. Unlike a float value, which keeps its number, "nan" gives 0
    // here.
    const std::pair<std::u16string, std::int32_t> cases[] = {
        { u"5+", 15 },
        { u"5-", 5 },
        { u"3*", 30 },
        { u"4/", 2 },
        { u"0/", 10 },
        { u"42", 42 },
        { u"250", 100 },
        { u"1,5*", 15 },
        { u"", 0 },
        { u"abc", 0 },
        { u"-7", 0 },
        { u"2.9", 2 },
        { u"1e300*", 100 },
        { u"nan", 0 },
        { u"inf+", 100 },
        { u"-inf", 0 },
        // Beyond the double range a number saturates, as one beyond the integer range does.
        { u"99999999999999999999", 100 },
        { u"1e400", 100 },
        { u"-1e400", 0 },
        { manyDigits, 100 },
        { u"1e400-", 0 },
        { u"1e400/", 0 },
        { u"1e-400+", 10 },
    };
    for (const auto& [typed, expected] : cases) {
        auto value = makeObject<UIntValue>(0, 100);
        value->setValue(10);
        value->fromString(typed.c_str());
        EXPECT_EQ(value->getValue(), expected) << typed.size() << " units";
    }
}

TEST(UIntValue, NumbersPrintAndParseInTheCLocaleWhateverTheProcessLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the returned name.
    const std::string kept = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    auto value = makeObject<UIntValue>(0, 100);
    value->setValue(10);
    // A parser that followed the process locale would stop at the point and read just 2. Reading
    // 2.5 gives 25.
    value->fromString(u"2.5*");
    std::setlocale(LC_ALL, kept.c_str());
    EXPECT_EQ(value->getValue(), 25);
}

TEST(UIntValue, MovingTheRangeMovesTheValue)
{
    // Each row starts from 0..10 with the value at 4. The two setters differ when bounds cross: a
    // minimum of 20 lifts the maximum to 20 as well, but a maximum of -5 leaves the minimum at 0.
    // The value then follows the maximum, as constrain does for such a range.
    struct Case {
        const char* name;
        bool setsMinimum;
        std::int32_t bound;
        std::int32_t minimum, maximum, value;
    } cases[] = {
        { "minimum above", true, 20, 20, 20, 20 },
        { "maximum below", false, -5, 0, -5, -5 },
        { "minimum inside", true, 3, 3, 10, 4 },
        { "maximum inside", false, 8, 0, 8, 4 },
    };
    for (const Case& c : cases) {
        auto value = makeObject<UIntValue>(0, 10);
        value->setValue(4);
        if (c.setsMinimum)
            value->setMin(c.bound);
        else
            value->setMax(c.bound);
        EXPECT_EQ(value->getMin(), c.minimum) << c.name;
        EXPECT_EQ(value->getMax(), c.maximum) << c.name;
        EXPECT_EQ(value->getValue(), c.value) << c.name;
    }
}

TEST(UIntValue, NormalizedPositions)
{
    auto value = makeObject<UIntValue>(0, 9);
    value->setNormalized(0.5f);
    EXPECT_EQ(value->getValue(), 5);
    // The value holds whole numbers only, so 0.5 reads back as 5/9; a round trip through the
    // position is not exact.
    EXPECT_FLOAT_EQ(value->getNormalized(), 5.0f / 9.0f);
    // Positions outside 0..1 end at the nearer bound, and NaN ends at 0.
    value->setNormalized(2.0f);
    EXPECT_EQ(value->getValue(), 9);
    value->setNormalized(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(value->getValue(), 0);

    auto flat = makeObject<UIntValue>(4, 4);
    // A range with a single value has no length to divide by, so its position is defined as 0.
    EXPECT_EQ(flat->getNormalized(), 0.0f);

    auto full = makeObject<UIntValue>(kInt32Min, kInt32Max);
    // The length of this range does not fit int32, and the float nearest to its maximum is 2^31,
    // one too many. The top position must still give the exact maximum.
    full->setNormalized(1.0f);
    EXPECT_EQ(full->getValue(), kInt32Max);

    // Previews leave the value exactly as it was and send nothing.
    String text;
    value->setValue(7);
    value->toStringForNormalized(text, 1.0f);
    EXPECT_EQ(std::u16string(text.text16()), u"9");
    // Previews are clamped like real values, so -3 shows as 0. The two preview methods take text
    // and number in opposite order.
    value->toStringForValue(-3, text);
    EXPECT_EQ(std::u16string(text.text16()), u"0");
    EXPECT_EQ(value->getValue(), 7);
    value->toStringTruncated(text, 0);
    EXPECT_TRUE(text.isEmpty());
}

TEST(UIntValue, FloatsReachingAnIntegerKindSaturate)
{
    // Fractions are cut toward zero. Numbers beyond int32 saturate and NaN becomes 0, since a
    // direct C++ conversion of them would be undefined.
    const std::pair<float, std::int32_t> cases[] = {
        { 2.9f, 2 },
        { -2.9f, -2 },
        { 3.0e10f, kInt32Max },
        { -3.0e10f, kInt32Min },
        { std::numeric_limits<float>::infinity(), kInt32Max },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& [given, kept] : cases) {
        auto value = makeObject<UIntValue>(kInt32Min, kInt32Max);
        value->asInterface()->setValueFloat(given, false);
        EXPECT_EQ(value->getValue(), kept) << given;
    }
}

TEST(UIntDefValue, DefaultsResetAndCloneWithTheirState)
{
    auto value = makeObject<UIntDefValue>(0, 10, 6);
    IValue2* view = value->asInterface();
    EXPECT_EQ(view->getType(), IValue::kInteger);
    EXPECT_EQ(value->getStyleCode(), 2);
    float number = 0;
    EXPECT_TRUE(view->getDefaultFloat(&number));
    EXPECT_EQ(number, 6.0f);
    float normalized = 0;
    EXPECT_TRUE(value->getDefaultNormalized(normalized));
    // The default's position in the range: 6 / 10.
    EXPECT_FLOAT_EQ(normalized, 0.6f);
    EXPECT_TRUE(view->resetToDefault());
    EXPECT_EQ(view->getValue(), 6);

    // The results match adding one half and then cutting toward zero: 2.5 gives 3, but -2.7 gives
    // -2.2 and so -2. The default is not clamped either, as -2 lies outside 0..10.
    const std::pair<float, std::int32_t> defaults[] = { { 2.5f, 3 }, { 2.4f, 2 }, { -2.7f, -2 } };
    for (const auto& [given, stored] : defaults) {
        view->setDefaultFloat(given);
        std::int32_t kept = 0;
        EXPECT_TRUE(value->getDefault(&kept));
        EXPECT_EQ(kept, stored) << given;
    }

    value->setWraps(true);
    value->setValue(8);
    value->setTag(12);
    IPtr<CmObject> copy = value->clone();
    ASSERT_TRUE(copy && copy->isTypeOf("UIntDefValue"));
    auto* typed = static_cast<UIntDefValue*>(copy.get());
    EXPECT_EQ(typed->getValue(), 8);
    EXPECT_EQ(typed->getMin(), 0);
    EXPECT_EQ(typed->getMax(), 10);
    EXPECT_EQ(typed->getTag(), 12);
    EXPECT_TRUE(typed->wraps());
    std::int32_t kept = 0;
    EXPECT_TRUE(typed->getDefault(&kept));
    // The last default set in the loop, copied as it is although it lies below the minimum.
    EXPECT_EQ(kept, -2);
}

} // namespace
