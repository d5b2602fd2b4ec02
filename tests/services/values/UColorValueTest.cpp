/*
 * Checks a value that holds a colour as a 32-bit number. The whole int32 range is valid and cannot
 * be narrowed, so a colour with its top bit set is a negative int32, and the tests compare through
 * uint32. Dependents hear of real changes, while the target also hears of sets that change
 * nothing. Text goes through an attached representation, for which HexRepresentation stands in
 * here.
 */
#include "services/values/UColorValue.h"

#include "core/text/String.h"
#include "core/text/StringObject.h"
#include "services/values/IStringRepresentation.h"

#include "ValueListeners.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using TestSupport::DependentOf;
using TestSupport::RecordingValueTarget;
using Messages = std::vector<std::int32_t>;

// Shows and reads colours as hexadecimal digits.
class HexRepresentation : public FObject, public IStringRepresentation {
public:
    DECLARE_FOBJECT_REFCOUNT(FObject)
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        return FObject::queryInterface(iid, object);
    }
    std::int32_t toString(IValue2* value, IString* result) override
    {
        String text;
        // Eight digits with leading zeros, so 0x00ABCDEF keeps its first two; the unsigned cast
        // matches the format and keeps a sign out.
        text.format(u"%08X", unsigned(value->getValue()));
        result->setText16(text.text16());
        return 0;
    }
    std::int32_t fromString(IValue2* value, const char16_t* text) override
    {
        // Parsed as unsigned first, because a colour such as 80FF8000 is above the int32 maximum.
        // The text must start with hexadecimal digits, as std::stoul throws otherwise.
        value->setValue(std::int32_t(std::stoul(std::string(String(text).text8()), nullptr, 16)));
        return 0;
    }
};

TEST(UColorValue, AnyNumberIsAColour)
{
    auto value = makeObject<UColorValue>();
    EXPECT_EQ(std::uint32_t(value->getValue()), 0xFF000000u);
    EXPECT_EQ(value->getStyleCode(), 2);
    EXPECT_EQ(value->asInterface()->getMin(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(value->asInterface()->getMax(), std::numeric_limits<std::int32_t>::max());
    value->setMin(0);
    value->setMax(10);
    EXPECT_EQ(value->getMin(), std::numeric_limits<std::int32_t>::min()) << "the range cannot change";

    value->setValue(std::int32_t(0x80FF8000u));
    EXPECT_EQ(std::uint32_t(value->getValue()), 0x80FF8000u) << "no range applies";

    const IPtr<CmObject> copy = value->clone();
    auto* colour = castObject<UColorValue>(copy.get());
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->getColor(), value->getColor());
}

TEST(UColorValue, TellsDependentsOfChangesAndTheTargetOfEverySet)
{
    auto value = makeObject<UColorValue>();
    auto target = makeObject<RecordingValueTarget>();
    value->setTarget(target.get(), 0, false);
    DependentOf dependent(*value);

    value->asInterface()->setValue(std::int32_t(0xFF000000u));
    EXPECT_TRUE(dependent.take().empty()) << "the same colour";
    EXPECT_EQ(target->updates, 1);
    value->asInterface()->setValue(0x00112233);
    EXPECT_EQ(dependent.take(), Messages { UValue::kMsgChanged });
    EXPECT_EQ(target->updates, 2);

    value->setColor(0x00445566, false);
    EXPECT_EQ(target->updates, 2);
    // The second argument decides whether the target is told: with true it is, even though the
    // colour is already 0x00445566. The dependent gets one message for the two sets, since only
    // the first changed anything.
    value->setColor(0x00445566, true);
    EXPECT_EQ(target->updates, 3);
    EXPECT_EQ(dependent.take(), Messages { UValue::kMsgChanged });
    // The target was declared after the value and goes out of scope before it, so the link is cut
    // first.
    value->setTarget(nullptr, 0, false);
}

TEST(UColorValue, HasATextOnlyThroughARepresentation)
{
    auto value = makeObject<UColorValue>();
    char16_t buffer[128] = u"old";
    value->asInterface()->getText(buffer);
    EXPECT_EQ(std::u16string(buffer), u"");
    // Without a representation, reading gives an empty text and writing is ignored, so the colour
    // stays at its starting 0xFF000000.
    value->asInterface()->setText(u"00ABCDEF");
    EXPECT_EQ(std::uint32_t(value->getValue()), 0xFF000000u);

    // The temporary pointer ends with this statement, so the calls below need the value to hold a
    // reference of its own.
    value->setStringRepresentation(makeObject<HexRepresentation>().get());
    value->asInterface()->setText(u"00ABCDEF");
    EXPECT_EQ(value->getValue(), 0x00ABCDEF);
    value->asInterface()->getText(buffer);
    EXPECT_EQ(std::u16string(buffer), u"00ABCDEF");
}

} // namespace
