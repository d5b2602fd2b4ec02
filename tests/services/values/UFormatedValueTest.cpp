/*
 * Exercises an integer value that can also render its number as a measure, such as a sample rate,
 * a byte size, a duration or a date. formattedText reads the measure and plainText the bare digits
 * of the same stored number. Typed text goes to the integer calculator for a sample rate but is
 * read as a time for a date value. The date tests use a fixture that sets zone and locale, because
 * their texts depend on the environment.
 */
#include "services/values/UFormatedValue.h"

#include "core/text/String.h"
#include "objects/CmDate.h"
#include "objects/CmTime.h"

#include "ValueListeners.h"
#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using TestSupport::EnvironmentScope;
using TestSupport::RecordingValueTarget;

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

std::u16string formattedText(const UFormatedValue& value)
{
    String text;
    value.getFormattedText(text);
    return text.text16();
}

std::u16string plainText(UValue& value)
{
    String text;
    value.toString(text);
    return text.text16();
}

TEST(UFormatedValue, ShowsItsMeasureBesideItsNumber)
{
    auto value = makeObject<UFormatedValue>(kSampleRate, 8000, 192000);
    EXPECT_EQ(value->getValue(), 8000);
    value->setValue(44100);
    EXPECT_EQ(formattedText(*value), u"44.100 kHz");
    EXPECT_EQ(plainText(*value), u"44100");
    value->asInterface()->setText(u"1000+");
    EXPECT_EQ(value->getValue(), 45100) << "typed text is the integer calculator's";
    value->asInterface()->setText(u"999999");
    EXPECT_EQ(value->getValue(), 192000);

    auto size = makeObject<UFormatedValue>(kByteSize, 0, kInt32Max);
    size->setValue(1536);
    // 1536 / 1024 = 1.5; the unit steps by 1024, unlike the kHz above, which divide by 1000.
    EXPECT_EQ(formattedText(*size), u"1.50 KB");
    CmTime time;
    // A byte size is not a date, so no time can be read from it.
    EXPECT_FALSE(size->getTime(time));

    // 42 is a format type without a text of its own: the result is empty, not the bare number.
    auto unknown = makeObject<UFormatedValue>(42, 0, 10);
    EXPECT_EQ(formattedText(*unknown), u"");
}

TEST(UFormatedValue, TypesAndRecordsFollowTheIntegerValue)
{
    auto value = makeObject<UFormatedValue>(kDuration, 0, 100);
    EXPECT_STREQ(value->getClassName(), "UFormatedValue");
    for (const char* name : { "UFormatedValue", "UIntValue", "UValue", "CmObject", "FObject" })
        EXPECT_TRUE(value->isTypeOf(name, true)) << name;
    EXPECT_FALSE(value->isTypeOf("UIntValue", false));
    EXPECT_STREQ(value->getMetaClass()->getName(), "UIntValue") << "stored and re-created as an integer value";

    // The count is in seconds, so 61 shows as one minute and one second.
    value->setValue(61);
    const IPtr<CmObject> copy = value->clone();
    auto* formatted = castObject<UFormatedValue>(copy.get());
    ASSERT_NE(formatted, nullptr);
    EXPECT_EQ(formatted->getFormatType(), kDuration);
    EXPECT_EQ(formatted->getValue(), 61);
    EXPECT_EQ(formatted->getMax(), 100);
    EXPECT_EQ(formattedText(*formatted), u"1 minute 1 second");
}

class UFormatedTimeValue : public testing::Test {
protected:
    // Members are built before each test body and destroyed after it, so the settings cover one
    // test at a time.
    EnvironmentScope m_zone { "TZ", "America/New_York" };
    EnvironmentScope m_locale { "LC_ALL", "en_US.UTF-8" };
};

TEST_F(UFormatedTimeValue, HoldsAnySecondsCountOverTheWholeRange)
{
    // For a date the given bounds do not limit the value: 10 serves as the starting value, and the
    // range opens to all of int32.
    auto value = makeObject<UFormatedValue>(kDateTime, 10, 20);
    EXPECT_EQ(value->getValue(), 10) << "the value stays at the given minimum";
    EXPECT_EQ(value->getMin(), kInt32Min);
    EXPECT_EQ(value->getMax(), kInt32Max);

    // 2021 lies beyond int32 seconds after 1901: the count survives in the value's bits.
    const CmTime moment(CmDate(4, 7, 2021), 15, 4, 5);
    // Guards the point of the test: only a count above int32's maximum needs the sign bit to
    // survive.
    ASSERT_GT(moment.getSeconds(), std::uint32_t(kInt32Max));
    value->setTime(moment);
    CmTime read;
    ASSERT_TRUE(value->getTime(read));
    EXPECT_EQ(read.getSeconds(), moment.getSeconds());
    // CmDate takes day, month, year, so (4, 7, 2021) prints as 7/4 in US order. U+202F is a narrow
    // no-break space; a plain space would not match.
    EXPECT_EQ(formattedText(*value), u"7/4/21 3:04:05\u202FPM");
}

TEST_F(UFormatedTimeValue, TakesTimesAndKeepsTheValueForTheRest)
{
    auto value = makeObject<UFormatedValue>(kDateTime, 0, 0);
    auto target = makeObject<RecordingValueTarget>();
    value->setTarget(target.get(), 0, false);
    const CmTime moment(CmDate(4, 7, 2021), 15, 4, 5);
    value->setTime(moment);

    value->asInterface()->setText(u"unreadable");
    CmTime read;
    ASSERT_TRUE(value->getTime(read));
    EXPECT_EQ(read.getSeconds(), moment.getSeconds());
    // The single update comes from the typed text, so setTime above sent none.
    EXPECT_EQ(target->updates, 1) << "the target is told all the same";

    value->asInterface()->setText(u"1:05 PM");
    ASSERT_TRUE(value->getTime(read));
    // No date is added: 1:05 PM is stored as 47100 seconds.
    EXPECT_EQ(read.getSeconds(), 13u * 3600 + 5 * 60) << "a bare time of day";
    EXPECT_EQ(target->updates, 2);
    value->setTarget(nullptr, 0, false);
}

} // namespace
