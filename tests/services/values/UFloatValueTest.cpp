/*
 * Pins down how float values behave at their edges: printing at a precision, reading typed text as
 * a calculator, clamping or wrapping into a range, stepping and normalizing. The tests drive a
 * value through its own setters or its IValue2 view and then read back the stored float or the
 * text from textOf. DependentOf and RecordingValueTarget catch what is sent to listeners. The
 * later tests turn to defaults and clones, and to a yes/no value that must read back its own
 * words.
 */
#include "services/values/UFloatValue.h"
#include "services/values/UFloatDefValue.h"
#include "services/values/UIntValue.h"
#include "services/values/UYesNoValue.h"

#include "core/text/String.h"

#include "ValueListeners.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

using TestSupport::DependentOf;

// Returns a copy, because the String that holds the characters ends with this function.
std::u16string textOf(UValue& value)
{
    String text;
    value.toString(text);
    return text.text16();
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(UFloatValue, ShowsItsPrecision)
{
    // A precision of -1 prints just the decimals these numbers need but keeps the point, so 3
    // shows as "3.". Other precisions give a fixed count of decimals, and a number that rounds to
    // zero loses its minus sign: -0.001 at two decimals is "0.00", and -0.4 at none is "0".
    struct Case {
        std::int32_t precision;
        float value;
        const char16_t* shown;
    } cases[] = {
        { 4, 0.25f, u"0.2500" },
        { 0, 0.6f, u"1" },
        { 2, -0.001f, u"0.00" },
        { 2, -0.5f, u"-0.50" },
        { -1, 3.0f, u"3." },
        { -1, 2.5f, u"2.5" },
        { -1, 2.25f, u"2.25" },
        { -1, 0.0f, u"0." },
        { 1, -100.04f, u"-100.0" },
        { 0, -0.4f, u"0" },
    };
    for (const Case& c : cases) {
        auto value = makeObject<UFloatValue>(-1000.0f, 1000.0f);
        value->setPrecision(c.precision);
        value->setFloat(c.value);
        EXPECT_EQ(textOf(*value), c.shown) << c.precision << " " << c.value;
    }
}

// A precision from outside may be any count: beyond the 1074 decimals a double's exact value can
// have, only zeros would follow, so the text stops there (and comes at once).
TEST(UFloatValue, PrecisionBeyondWhatADoubleShowsIsHeldToItsExactDigits)
{
    // 0.5 has one decimal of its own, so 1073 zeros fill it up to the limit of 1074. A precision
    // of 1073 is below the limit and shows one zero fewer, hence substr(1).
    const std::u16string zeros(1073, u'0');
    struct Case {
        std::int32_t precision;
        float value;
        std::u16string shown;
    } cases[] = {
        { std::numeric_limits<std::int32_t>::max(), 0.5f, u"0.5" + zeros },
        { 1074, 0.5f, u"0.5" + zeros },
        { 5000, -0.5f, u"-0.5" + zeros },
        { 1073, 0.5f, u"0.5" + zeros.substr(1) },
    };
    for (const Case& c : cases) {
        auto value = makeObject<UFloatValue>(-1.0f, 1.0f);
        value->setPrecision(c.precision);
        value->setFloat(c.value);
        EXPECT_EQ(textOf(*value), c.shown) << c.precision;
    }
    auto tiny = makeObject<UFloatValue>(-1.0f, 1.0f);
    tiny->setPrecision(std::numeric_limits<std::int32_t>::max());
    // The smallest float is 2^-149, whose exact decimal form has 149 decimals, well inside the
    // limit.
    tiny->setFloat(-std::numeric_limits<float>::denorm_min());
    const std::u16string shown = textOf(*tiny);
    EXPECT_EQ(shown.substr(0, 4), u"-0.0") << "the smallest float is not shown as zero";
    // Three characters for "-0." and then the 1074 decimals.
    EXPECT_EQ(shown.size(), 3u + 1074u);
    // Finds a character other than the sign, the zeros and the point, which proves that a
    // significant digit was printed.
    EXPECT_NE(shown.find_first_not_of(u"-0."), std::u16string::npos);
}

TEST(UFloatValue, PrintsAPointInAnyProcessLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // setlocale may reuse its buffer on the next call, so the name is copied before the locale is
    // changed.
    const std::string kept = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    auto value = makeObject<UFloatValue>(0.0f, 10.0f);
    value->setPrecision(2);
    value->fromString(u"2.5");
    const std::u16string shown = textOf(*value);
    // The locale applies to the whole process. It is put back once the text has been taken and
    // before the check, so later tests run under the former one.
    std::setlocale(LC_ALL, kept.c_str());
    EXPECT_EQ(shown, u"2.50");
}

TEST(UFloatValue, StepsFollowTheStepOrThePrecision)
{
    auto value = makeObject<UFloatValue>(0.0f, 1.0f);
    value->setFloat(0.25f);
    value->increment();
    // With no step set, one step is a unit of the last shown decimal: 0.0001 here, and 1 once the
    // precision is 0.
    EXPECT_FLOAT_EQ(value->getFloat(), 0.2501f);
    value->setPrecision(0);
    EXPECT_EQ(value->getStep(), 1.0f);
    value->decrement();
    // 0.2501 - 1 would fall below the range, so the step stops at the minimum.
    EXPECT_EQ(value->getFloat(), 0.0f);
    // A step that has been set wins over the precision, which alone would still give 1.
    value->setStep(0.125f);
    value->increment();
    EXPECT_EQ(value->getFloat(), 0.125f);
}

TEST(UFloatValue, TypedTextWorksAsACalculatorInFloat)
{
    const std::u16string manyDigits = u"1" + std::u16string(100000, u'0');
    // A number followed by an operator is applied to the current value of 10: "2.5-" is 10 - 2.5 =
    // 7.5 and "4/" is 10 / 4 = 2.5. Without an operator the number replaces the value. A comma
    // counts as the decimal point, division by zero leaves 10 alone, text without a number reads
    // as 0, and a plain "nan" changes nothing. Results are clamped to -100..100, so "1e39*" ends
    // at 100.
    const std::pair<std::u16string, float> cases[] = {
        { u"5+", 15.0f },
        { u"2.5-", 7.5f },
        { u"0,5*", 5.0f },
        { u"4/", 2.5f },
        { u"0/", 10.0f },
        { u"42.25", 42.25f },
        { u"250", 100.0f },
        { u"", 0.0f },
        { u"abc", 0.0f },
        { u"nan", 10.0f },
        { u"nan+", 20.0f },
        { u"inf", 100.0f },
        { u"-inf", -100.0f },
        { u"1e39*", 100.0f },
        // Beyond the double range a number saturates, as one beyond the float range does.
        { u"99999999999999999999", 100.0f },
        { u"1e400", 100.0f },
        { u"-1e400", -100.0f },
        { manyDigits, 100.0f },
        { u"1e400/", 0.0f },
        { u"1e-400+", 10.0f },
    };
    for (const auto& [typed, expected] : cases) {
        auto value = makeObject<UFloatValue>(-100.0f, 100.0f);
        value->setFloat(10.0f);
        value->fromString(typed.c_str());
        EXPECT_EQ(value->getFloat(), expected) << typed.size() << " units";
    }
}

TEST(UFloatValue, IntegerViewsTruncateAndFloatViewsAreExact)
{
    // The integer view cuts toward zero and saturates, as 3.0e10 is beyond int32. The infinite
    // range below keeps clamping out of the picture, so the float view must return the number as
    // given.
    const std::pair<float, std::int32_t> cases[] = { { 2.9f, 2 }, { -2.9f, -2 }, { 3.0e10f, INT32_MAX } };
    for (const auto& [given, truncated] : cases) {
        auto value = makeObject<UFloatValue>(-kInfinity, kInfinity);
        IValue2* view = value->asInterface();
        view->setValueFloat(given, false);
        EXPECT_EQ(view->getValue(), truncated) << given;
        EXPECT_EQ(view->getValueFloat(), given);
        EXPECT_EQ(view->getType(), IValue::kFloat);
    }
    auto value = makeObject<UFloatValue>(0.0f, 10.0f);
    value->setFloat(4.0f);
    // A setter that is given NaN leaves the value or bound as it was, while infinity is clamped to
    // the maximum like a large number.
    value->setFloat(kNaN);
    EXPECT_EQ(value->getFloat(), 4.0f) << "NaN is never stored";
    value->setFloat(kInfinity);
    EXPECT_EQ(value->getFloat(), 10.0f);
    value->setNormalized(kNaN);
    EXPECT_EQ(value->getFloat(), 10.0f);
    value->setMinFloat(kNaN);
    EXPECT_EQ(value->getMinFloat(), 0.0f);
}

TEST(UFloatValue, MovingTheRangeAndNormalizing)
{
    auto value = makeObject<UFloatValue>(0.0f, 10.0f);
    DependentOf dependent(*value);
    value->setFloat(5.0f);
    // Empties the record, so that the next take() holds only what setMinFloat sends.
    static_cast<void>(dependent.take());

    value->setMinFloat(2.0f);
    EXPECT_EQ(value->getFloat(), 5.0f);
    // A moved bound is announced even though the value itself stays at 5.
    EXPECT_EQ(dependent.take(), std::vector<std::int32_t> { UValue::kMsgChanged });
    // A minimum above the maximum takes the maximum and the value along, so the range becomes
    // 12..12.
    value->setMinFloat(12.0f);
    EXPECT_EQ(value->getMaxFloat(), 12.0f);
    EXPECT_EQ(value->getFloat(), 12.0f);
    value->setMinFloat(0.0f);
    value->setMaxFloat(4.0f);
    EXPECT_EQ(value->getFloat(), 4.0f);
    EXPECT_FLOAT_EQ(value->getNormalized(), 1.0f);
    value->setNormalized(0.25f);
    // A quarter of the range 0..4.
    EXPECT_EQ(value->getFloat(), 1.0f);
    value->setMax(8);
    EXPECT_EQ(value->getMax(), 8);

    String preview;
    value->setPrecision(1);
    value->setFloat(2.5f);
    value->toStringForValue(7, preview);
    EXPECT_EQ(std::u16string(preview.text16()), u"7.0");
    EXPECT_EQ(value->getFloat(), 2.5f) << "a preview keeps the fraction";
    EXPECT_TRUE(dependent.take().size() == 1) << "only the setFloat above is heard";
}

TEST(UFloatValue, WrapAroundStaysInsideTheRange)
{
    auto value = makeObject<UFloatValue>(0.0f, 360.0f);
    value->asInterface()->setOption(IValue2::kWrapAround, true);
    // The period is the range's length, 360: 725 - 2 * 360 = 5, and -1 + 360 = 359. Integer ranges
    // instead count both ends as separate values. Infinity cannot be wrapped and is clamped to the
    // maximum.
    const std::pair<float, float> cases[] = {
        { 361.0f, 1.0f },
        { -1.0f, 359.0f },
        { 725.0f, 5.0f },
        { 180.0f, 180.0f },
        { kInfinity, 360.0f },
    };
    for (const auto& [given, kept] : cases)
        EXPECT_FLOAT_EQ(value->constrainFloat(given), kept) << given;
}

TEST(UFloatValue, AssignsFromOtherKinds)
{
    auto value = makeObject<UFloatValue>(-10.0f, 10.0f);
    auto other = makeObject<UFloatValue>(-10.0f, 10.0f);
    other->setFloat(1.75f);
    // Between float values the fraction survives; going through the integer view would leave 1.
    value->assignFrom(other.get());
    EXPECT_EQ(value->getFloat(), 1.75f);
    auto integer = makeObject<UIntValue>(0, 10);
    integer->setValue(3);
    value->assignFrom(integer.get());
    EXPECT_EQ(value->getFloat(), 3.0f);
    // A null source is ignored.
    value->assignFrom(nullptr);
    EXPECT_EQ(value->getFloat(), 3.0f);
}

TEST(UFloatDefValue, ResetSendsNothingWhenTheValueIsTheDefault)
{
    auto value = makeObject<UFloatDefValue>(0.0f, 1.0f, 0.5f);
    auto target = makeObject<TestSupport::RecordingValueTarget>();
    value->setTarget(target.get(), 0, false);
    // Puts the value on its default before the dependent listens. The count of 0 below also shows
    // that setFloat does not tell the target.
    value->setFloat(0.5f);
    DependentOf dependent(*value);
    EXPECT_TRUE(value->resetToDefault());
    EXPECT_TRUE(dependent.take().empty());
    EXPECT_EQ(target->updates, 0);

    value->setFloat(0.75f);
    value->setEditNotifications(true);
    EXPECT_TRUE(value->asInterface()->resetToDefault());
    EXPECT_EQ(value->getFloat(), 0.5f);
    EXPECT_EQ(target->updates, 3) << "begin, the change, end";
    float number = 0;
    EXPECT_TRUE(value->asInterface()->getDefaultFloat(&number));
    EXPECT_EQ(number, 0.5f);
    // Moves only the default. The value stays at 0.5, and the clone below must carry both numbers
    // separately.
    value->asInterface()->setDefaultFloat(0.3f);
    std::int32_t truncated = -1;
    EXPECT_TRUE(value->getDefault(&truncated));
    // The integer form of the default cuts 0.3 down to 0. The start at -1 shows that the call did
    // write it.
    EXPECT_EQ(truncated, 0);

    value->setPrecision(2);
    value->setStep(0.1f);
    IPtr<CmObject> copy = value->clone();
    ASSERT_TRUE(copy && copy->isTypeOf("UFloatDefValue"));
    auto* typed = static_cast<UFloatDefValue*>(copy.get());
    EXPECT_EQ(typed->getFloat(), 0.5f);
    EXPECT_EQ(typed->getPrecision(), 2);
    EXPECT_EQ(typed->getStep(), 0.1f);
    EXPECT_TRUE(typed->getFloatDefault(&number));
    EXPECT_EQ(number, 0.3f);
    IPtr<IFloatValue> precision = queryAs<IFloatValue>(typed->asInterface());
    ASSERT_TRUE(precision);
    EXPECT_EQ(precision->getPrecision(), 2);
    // Locals end in reverse order, so the target's pointer would go before the value's; the link
    // is cut while both are still held.
    value->setTarget(nullptr, 0, false);

    auto plain = makeObject<UFloatValue>(0.0f, 1.0f);
    // Without a default there is nothing to reset to, and the call reports that.
    EXPECT_FALSE(plain->resetToDefault());
}

TEST(UYesNoValue, TakesBackTheWordsItShows)
{
    auto value = makeObject<UYesNoValue>();
    EXPECT_EQ(textOf(*value), u"No");
    value->setValue(1);
    EXPECT_EQ(textOf(*value), u"Yes");
    // Words are matched with their case, so "yes" is not "Yes" and counts as no, as empty text
    // does.
    const std::pair<const char16_t*, std::int32_t> cases[]
        = { { u"Yes", 1 }, { u"No", 0 }, { u"On", 1 }, { u"Off", 0 }, { u"yes", 0 }, { u"", 0 } };
    for (const auto& [typed, expected] : cases) {
        // Starts from the opposite state, so that a text that was ignored would fail the check.
        value->setValue(1 - expected);
        value->fromString(typed);
        EXPECT_EQ(value->getValue(), expected) << std::u16string(typed).size() << " units";
    }
    value->setValue(1);
    IPtr<CmObject> copy = value->clone();
    ASSERT_TRUE(copy && copy->isTypeOf("UValue"));
    EXPECT_EQ(textOf(*static_cast<UValue*>(copy.get())), u"Yes") << "a clone keeps its kind and value";
}

} // namespace
