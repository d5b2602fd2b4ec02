/*
 * Checks a value that holds a date as a Julian day number, limited to the years 1601 to 32767.
 * Setting a date or a number ends in that range, and the style decides how the day is shown. Text
 * is read in the short form of the locale, so the tests that show or read text run in a fixture
 * that fixes the locale. DependentOf and RecordingValueTarget record who was told of a change.
 */
#include "services/values/UDateValue.h"

#include "core/text/String.h"
#include "objects/CmDate.h"

#include "ValueListeners.h"
#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TestSupport::DependentOf;
using TestSupport::EnvironmentScope;
using TestSupport::RecordingValueTarget;
using Messages = std::vector<std::int32_t>;

class UDateValueInEnglish : public testing::Test {
protected:
    // As a member it covers the whole test body, so every date shown or read there uses US English
    // order.
    EnvironmentScope m_locale { "LC_ALL", "en_US.UTF-8" };
};

std::u16string textOf(UValue& value)
{
    String text;
    value.toString(text);
    return text.text16();
}

// Takes day, month and year in that order, unlike the month-first texts in these tests.
std::int32_t dayNumber(std::int32_t day, std::int32_t month, std::int32_t year)
{
    return std::int32_t(CmDate::julianDayNumber(day, month, year));
}

TEST(UDateValue, StartsTodayWithinItsRange)
{
    UDateValue value;
    CmDate today;
    today.setToday();
    EXPECT_EQ(value.getValue(), std::int32_t(today.getJulianDayNumber()));
    EXPECT_EQ(value.getMin(), dayNumber(1, 1, 1601));
    EXPECT_EQ(value.getMax(), dayNumber(31, 12, 32767));
    EXPECT_EQ(value.getMin(), 2305814);
    EXPECT_TRUE(value.isFlagA());
    EXPECT_TRUE(value.getStateFlag());
    EXPECT_EQ(value.getStyleCode(), 2);
    EXPECT_EQ(value.getDateStyle(), CmDate::kShortStyle);

    // One day before the minimum of 1 January 1601, so the value stops at the minimum.
    value.setDate(CmDate(31, 12, 1600));
    EXPECT_EQ(value.getValue(), value.getMin());
    value.setDate(CmDate());
    EXPECT_EQ(value.getValue(), value.getMin()) << "no date is below the range";
    value.setValue(value.getMax() + 1);
    EXPECT_EQ(value.getValue(), value.getMax());
}

TEST_F(UDateValueInEnglish, ShowsTheDateInItsStyle)
{
    auto value = makeObject<UDateValue>(CmDate::kMediumStyle);
    value->setDate(CmDate(4, 7, 2021));
    EXPECT_EQ(textOf(*value), u"Jul 4, 2021");

    DependentOf dependent(*value);
    value->setDateStyle(CmDate::kShortStyle);
    // Setting the same style again changes nothing, so the two calls leave a single message.
    value->setDateStyle(CmDate::kShortStyle);
    EXPECT_EQ(dependent.take(), Messages { UValue::kMsgChanged });
    EXPECT_EQ(textOf(*value), u"7/4/21");

    value->setDateStyle(CmDate::kMediumStyle);
    value->setValue(value->getMin());
    EXPECT_EQ(textOf(*value), u"Jan 1, 1601");
    value->setValue(value->getMax());
    EXPECT_EQ(textOf(*value), u"Dec 31, 32767");

    const IPtr<CmObject> copy = value->clone();
    auto* date = castObject<UDateValue>(copy.get());
    ASSERT_NE(date, nullptr);
    // The medium style and the maximum differ from a new value's short style and current day, so
    // the clone must have copied them.
    EXPECT_EQ(date->getValue(), value->getMax());
    EXPECT_EQ(date->getDateStyle(), CmDate::kMediumStyle);
    EXPECT_EQ(date->getMin(), value->getMin());
}

TEST_F(UDateValueInEnglish, TakesShortDatesAndIgnoresTheRest)
{
    auto value = makeObject<UDateValue>();
    auto target = makeObject<RecordingValueTarget>();
    value->setTarget(target.get(), 0, false);
    value->setDate(CmDate(1, 1, 2000));
    DependentOf dependent(*value);
    // Empties the record, so the later check sees only what setText causes.
    static_cast<void>(dependent.take());

    // Month, day and two-digit year in this locale: 4 July 2021.
    value->asInterface()->setText(u"7/4/21");
    EXPECT_EQ(value->getValue(), dayNumber(4, 7, 2021));
    EXPECT_EQ(target->updates, 1);
    EXPECT_EQ(dependent.take(), Messages { UValue::kMsgChanged });

    // The second text names the same day but not in the short form, so it is ignored like the
    // rest. Neither these nor the null text may change the day, tell the target or send a message.
    for (const char16_t* unreadable : { u"13/45/00", u"July 4, 2021", u"", u"tomorrow" })
        value->asInterface()->setText(unreadable);
    value->asInterface()->setText(nullptr);
    EXPECT_EQ(value->getValue(), dayNumber(4, 7, 2021));
    EXPECT_EQ(target->updates, 1);
    EXPECT_TRUE(dependent.take().empty());
    // Cuts the link while the target still exists, as it goes out of scope before the value.
    value->setTarget(nullptr, 0, false);
}

} // namespace
