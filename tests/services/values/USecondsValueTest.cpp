/*
 * Checks a value that holds a time of day as seconds since midnight, from number to text and from
 * text to number. The fixture sets time zone and locale before a test body runs, because the
 * expected texts follow the US English clock. In the second test a target and a dependent show who
 * hears of a text that was read, and that an unreadable one changes nothing and stays silent.
 */
#include "services/values/USecondsValue.h"

#include "core/text/String.h"
#include "objects/CmDate.h"
#include "objects/CmTime.h"

#include "ValueListeners.h"
#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using TestSupport::DependentOf;
using TestSupport::EnvironmentScope;
using TestSupport::RecordingValueTarget;

class USecondsValueInEnglish : public testing::Test {
protected:
    EnvironmentScope m_zone { "TZ", "America/New_York" };
    EnvironmentScope m_locale { "LC_ALL", "en_US.UTF-8" };
};

std::u16string textOf(UValue& value)
{
    String text;
    value.toString(text);
    return text.text16();
}

TEST_F(USecondsValueInEnglish, ShowsTheLocaleMediumTime)
{
    USecondsValue value(7);
    EXPECT_EQ(value.getValue(), 0);
    EXPECT_EQ(value.getMin(), 0);
    EXPECT_EQ(value.getMax(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(value.getExtra(), 7);
    EXPECT_EQ(value.getStyleCode(), 2);

    value.setValue(3661);
    // 3661 is 3600 + 60 + 1. The locale puts U+202F, a narrow no-break space, before AM, and the
    // comparison is exact, so an ordinary space would fail here.
    EXPECT_EQ(textOf(value), u"1:01:01\u202FAM");

    const CmTime moment(CmDate(4, 7, 1960), 15, 4, 5);
    value.setValue(std::int32_t(moment.getSeconds()));
    EXPECT_EQ(textOf(value), u"3:04:05\u202FPM");

    const IPtr<CmObject> copy = value.clone();
    auto* seconds = castObject<USecondsValue>(copy.get());
    ASSERT_NE(seconds, nullptr);
    EXPECT_EQ(seconds->getValue(), value.getValue());
    EXPECT_EQ(seconds->getExtra(), 7);
}

TEST_F(USecondsValueInEnglish, TakesTimesInTheLocaleForms)
{
    auto value = makeObject<USecondsValue>();
    auto target = makeObject<RecordingValueTarget>();
    value->setTarget(target.get(), 0, false);
    DependentOf dependent(*value);

    value->asInterface()->setText(u"3:04:05 PM");
    // 54245. The ordinary space typed above is accepted although the shown text uses U+202F.
    EXPECT_EQ(value->getValue(), 15 * 3600 + 4 * 60 + 5);
    EXPECT_EQ(target->updates, 1);
    EXPECT_EQ(dependent.take().size(), 1u);

    for (const char16_t* unreadable : { u"25:00:00 PM", u"", u"soon" }) {
        value->asInterface()->setText(unreadable);
        EXPECT_EQ(value->getValue(), 15 * 3600 + 4 * 60 + 5);
    }
    value->asInterface()->setText(nullptr);
    EXPECT_EQ(target->updates, 1) << "an unreadable text tells no one";
    EXPECT_TRUE(dependent.take().empty());
    // target is destroyed before value, so the borrowed pointer is taken back first.
    value->setTarget(nullptr, 0, false);
}

} // namespace
