/*
 * Checks the binary and behavioural contract of the value interface that a host calls. One part
 * pins the virtual table slots and the single pointer behind the three interface ids; another
 * walks one integer value through the methods in slot order, each step starting from the state the
 * previous one left. The rest covers text copying into sized buffers, the on/off behaviour of a
 * plain value, who owns an installed receiver or target, and a string representation that may
 * decline and hand the work back to the value.
 */
#include "core/text/IString.h"
#include "core/text/String.h"
#include "services/values/UIntValue.h"
#include "services/values/UStringValue.h"
#include "services/values/UValue.h"

#include "ValueListeners.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace std::string_literals;
using TestSupport::DependentOf;
using TestSupport::RecordingReceiver;
using TestSupport::RecordingValueTarget;

// The slot a virtual member function occupies in its class's table, as the host calls it: a
// pointer to a virtual member holds 1 + the slot's byte offset (the Itanium C++ ABI of this
// platform's compilers).
template <typename Member> std::ptrdiff_t slotOf(Member member)
{
    // A member function pointer has two words under this ABI: the slot information and an
    // adjustment of this. The copy below takes the first word, so a different layout has to stop
    // the build.
    static_assert(sizeof(Member) == 2 * sizeof(void*));
    std::uintptr_t offsetPlusOne = 0;
    // A member pointer cannot be cast to an integer, so its bytes are copied. With 8-byte
    // pointers, slot 29 lies at offset 232 and is held as 233; (233 - 1) / 8 gives 29 again.
    std::memcpy(&offsetPlusOne, &member, sizeof(offsetPlusOne));
    return std::ptrdiff_t(offsetPlusOne - 1) / std::ptrdiff_t(sizeof(void*));
}

TEST(ValueInterface, EverySlotSitsWhereTheHostCallsIt)
{
    // After the three FUnknown slots, in the fixed order.
    const std::ptrdiff_t slots[] = {
        slotOf(&IValue2::queryInterface),
        slotOf(&IValue2::addRef),
        slotOf(&IValue2::release),
        slotOf(&IValue2::getText),
        slotOf(&IValue2::setText),
        slotOf(&IValue2::getValue),
        slotOf(&IValue2::setValue),
        slotOf(&IValue2::getMin),
        slotOf(&IValue2::getMax),
        slotOf(&IValue2::setTarget),
        slotOf(&IValue2::getType),
        slotOf(&IValue2::getTag),
        slotOf(&IValue2::enableNotifications),
        slotOf(&IValue2::setStateFlag),
        slotOf(&IValue2::getStateFlag),
        slotOf(&IValue2::edit),
        slotOf(&IValue2::isEditing),
        slotOf(&IValue2::getTextBuffer),
        slotOf(&IValue2::setTextEx),
        slotOf(&IValue2::setValueEx),
        slotOf(&IValue2::setMin),
        slotOf(&IValue2::setMax),
        slotOf(&IValue2::getValueFloat),
        slotOf(&IValue2::setValueFloat),
        slotOf(&IValue2::getMinFloat),
        slotOf(&IValue2::getMaxFloat),
        slotOf(&IValue2::setMinFloat),
        slotOf(&IValue2::setMaxFloat),
        slotOf(&IValue2::getNormalized),
        slotOf(&IValue2::setNormalized),
        slotOf(&IValue2::getTarget),
        slotOf(&IValue2::resetToDefault),
        slotOf(&IValue2::setDefaultFloat),
        slotOf(&IValue2::getDefaultFloat),
        slotOf(&IValue2::getOption),
        slotOf(&IValue2::setOption),
    };
    // The position in the array is the expected slot, so inserting, removing or swapping a virtual
    // method in the interface fails from that entry on.
    for (std::size_t index = 0; index < std::size(slots); ++index)
        EXPECT_EQ(slots[index], std::ptrdiff_t(index)) << "entry " << index;
    // The host reaches up to setNormalized through IValue, the last five through IValue2.
    EXPECT_EQ(slotOf(&IValue::setNormalized), 29);
    // The same slot as getMax has through IValue2 (entry 8 above), so a caller that knows just
    // IParameter reaches the right method.
    EXPECT_EQ(slotOf(&IParameter::getMax), 8);
}

TEST(ValueInterface, TheThreeValueIdsAnswerOnePointer)
{
    auto value = makeObject<UIntValue>(0, 10);
    void* answers[3] = {};
    const TUID* ids[] = { &IParameter::iid.bytes(), &IValue::iid.bytes(), &IValue2::iid.bytes() };
    for (std::size_t index = 0; index < 3; ++index) {
        ASSERT_EQ(value->queryInterface(*ids[index], &answers[index]), kResultOk);
        // Gives back the reference the query added. The pointers are merely compared afterwards,
        // and value keeps the object alive.
        static_cast<FUnknown*>(answers[index])->release();
    }
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(answers[1], answers[2]);
    EXPECT_EQ(answers[2], static_cast<void*>(value->asInterface()));

    // The view leads back to the same object and count.
    EXPECT_EQ(castObject<UIntValue>(value->asInterface()), value.get());
    IPtr<IStringRepresentationTarget> target = queryAs<IStringRepresentationTarget>(value->asInterface());
    EXPECT_TRUE(target);
    // Asking for the interface of no object gives null, so a caller need not test the object
    // first.
    EXPECT_EQ(UValue::getInterface(nullptr), nullptr);
}

// One step through the interface, in slot order, on an integer value 0..100 at 10 with a receiver.
struct Step {
    const char* name;
    std::function<void(IValue2& value, RecordingReceiver& receiver)> run;
};

TEST(ValueInterface, EachMethodThroughTheInterfaceInSlotOrder)
{
    // The steps share this object and the receiver. Values, range, tag and call counts carry over,
    // so adding, dropping or reordering a step changes what the later ones must expect.
    auto object = makeObject<UIntValue>(0, 100);
    object->setValue(10);
    RecordingReceiver receiver(false);
    const Step steps[] = {
        { "getText",
            [](IValue2& v, RecordingReceiver&) {
                // getText is given no size. It can write up to 128 units with the terminator, so
                // the buffer must be at least this long.
                char16_t text[128];
                v.getText(text);
                EXPECT_EQ(std::u16string(text), u"10");
            } },
        { "setText",
            [](IValue2& v, RecordingReceiver&) {
                // A trailing plus adds to the current value: 10 + 5 = 15.
                v.setText(u"5+");
                EXPECT_EQ(v.getValue(), 15);
            } },
        { "getValue", [](IValue2& v, RecordingReceiver&) { EXPECT_EQ(v.getValue(), 15); } },
        { "setValue",
            [](IValue2& v, RecordingReceiver& r) {
                v.setTarget(&r, 9);
                // 250 lies above the maximum and is held at 100. The receiver gets one call,
                // marked with the tag 9 it was installed with.
                v.setValue(250);
                EXPECT_EQ(v.getValue(), 100);
                EXPECT_EQ(r.calls, std::vector<std::string> { "changed 9" });
            } },
        { "getMin", [](IValue2& v, RecordingReceiver&) { EXPECT_EQ(v.getMin(), 0); } },
        { "getMax", [](IValue2& v, RecordingReceiver&) { EXPECT_EQ(v.getMax(), 100); } },
        { "setTarget",
            [](IValue2& v, RecordingReceiver& r) {
                EXPECT_NE(v.getTarget(), nullptr);
                // Without a receiver the change to 1 adds no call. It is installed again with tag
                // 9 at the end, because getTag and the call counts in later steps rely on it.
                v.setTarget(nullptr, 7);
                EXPECT_EQ(v.getTarget(), nullptr);
                v.setValue(1);
                EXPECT_EQ(r.calls.size(), 1u);
                v.setTarget(&r, 9);
            } },
        { "getType", [](IValue2& v, RecordingReceiver&) { EXPECT_EQ(v.getType(), IValue::kInteger); } },
        { "getTag", [](IValue2& v, RecordingReceiver&) { EXPECT_EQ(v.getTag(), 9); } },
        { "enableNotifications",
            [](IValue2& v, RecordingReceiver& r) {
                v.enableNotifications(false);
                v.setValue(2);
                // Turning notifications off does not silence the receiver: the change to 2 raises
                // its calls from 1 to 2.
                EXPECT_EQ(r.calls.size(), 2u);
                v.enableNotifications(true);
            } },
        { "setStateFlag", [](IValue2& v, RecordingReceiver&) { v.setStateFlag(false); } },
        { "getStateFlag", [](IValue2& v, RecordingReceiver&) { EXPECT_FALSE(v.getStateFlag()); } },
        { "edit", [](IValue2& v, RecordingReceiver&) { v.edit(true); } },
        { "isEditing",
            [](IValue2& v, RecordingReceiver&) {
                EXPECT_TRUE(v.isEditing());
                v.edit(false);
                EXPECT_FALSE(v.isEditing());
            } },
        { "getTextBuffer",
            [](IValue2& v, RecordingReceiver&) {
                std::int32_t size = 0;
                v.getTextBuffer(nullptr, &size);
                EXPECT_EQ(size, 2); // "2" and its terminator
            } },
        { "setTextEx",
            [](IValue2& v, RecordingReceiver& r) {
                const std::size_t before = r.calls.size();
                // false sets the value without calling the receiver. A null text is ignored even
                // with true, so 42 stays.
                v.setTextEx(u"42", false);
                EXPECT_EQ(v.getValue(), 42);
                EXPECT_EQ(r.calls.size(), before);
                v.setTextEx(nullptr, true);
                EXPECT_EQ(v.getValue(), 42);
            } },
        { "setValueEx",
            [](IValue2& v, RecordingReceiver& r) {
                const std::size_t before = r.calls.size();
                v.setValueEx(43, false);
                EXPECT_EQ(r.calls.size(), before);
                v.setValueEx(44, true);
                EXPECT_EQ(r.calls.size(), before + 1);
                EXPECT_EQ(v.getValue(), 44);
            } },
        { "setMin",
            [](IValue2& v, RecordingReceiver&) {
                // The value was 44, below the new minimum, and is lifted to 50 with it.
                v.setMin(50);
                EXPECT_EQ(v.getValue(), 50);
            } },
        { "setMax",
            [](IValue2& v, RecordingReceiver&) {
                v.setMax(60);
                EXPECT_EQ(v.getMax(), 60);
            } },
        { "getValueFloat", [](IValue2& v, RecordingReceiver&) { EXPECT_EQ(v.getValueFloat(), 50.0f); } },
        { "setValueFloat",
            [](IValue2& v, RecordingReceiver&) {
                // The fraction is cut off, not rounded: 55.9 becomes 55.
                v.setValueFloat(55.9f, false);
                EXPECT_EQ(v.getValue(), 55);
            } },
        { "getMinFloat", [](IValue2& v, RecordingReceiver&) { EXPECT_EQ(v.getMinFloat(), 50.0f); } },
        { "getMaxFloat", [](IValue2& v, RecordingReceiver&) { EXPECT_EQ(v.getMaxFloat(), 60.0f); } },
        { "setMinFloat",
            [](IValue2& v, RecordingReceiver&) {
                v.setMinFloat(40.7f);
                EXPECT_EQ(v.getMin(), 40);
            } },
        { "setMaxFloat",
            [](IValue2& v, RecordingReceiver&) {
                // Far below what 32 bits can hold, so the bound stops at INT32_MIN instead of
                // overflowing. Both bounds are then set again, because the normalized steps count
                // on the range 40 to 60.
                v.setMaxFloat(-3.0e10f);
                EXPECT_EQ(v.getMax(), INT32_MIN);
                v.setMaxFloat(60.2f);
                v.setMinFloat(40.0f);
                EXPECT_EQ(v.getMax(), 60);
            } },
        { "getNormalized",
            [](IValue2& v, RecordingReceiver&) {
                v.setValue(45);
                // (45 - 40) / (60 - 40) = 0.25.
                EXPECT_FLOAT_EQ(v.getNormalized(), 0.25f);
            } },
        { "setNormalized",
            [](IValue2& v, RecordingReceiver& r) {
                const std::size_t before = r.calls.size();
                v.setNormalized(0.5f, true);
                // 40 + 0.5 * (60 - 40) = 50.
                EXPECT_EQ(v.getValue(), 50);
                EXPECT_EQ(r.calls.size(), before + 1);
            } },
        { "getTarget",
            [](IValue2& v, RecordingReceiver&) {
                // The value does not hand back the receiver itself but the UPlugTarget object that
                // stands between the two.
                EXPECT_TRUE(FObject::fromUnknown(v.getTarget())->isTypeOf("UPlugTarget"));
            } },
        { "resetToDefault",
            [](IValue2& v, RecordingReceiver&) {
                // A plain integer value has no default, so the reset is refused and 50 stays.
                EXPECT_FALSE(v.resetToDefault());
                EXPECT_EQ(v.getValue(), 50);
            } },
        { "setDefaultFloat", [](IValue2& v, RecordingReceiver&) { v.setDefaultFloat(3.0f); } },
        { "getDefaultFloat",
            [](IValue2& v, RecordingReceiver&) {
                float number = -1;
                // The default set in the step before is not kept: the call still answers false and
                // leaves the -1 untouched.
                EXPECT_FALSE(v.getDefaultFloat(&number));
                EXPECT_EQ(number, -1.0f);
            } },
        { "getOption",
            [](IValue2& v, RecordingReceiver&) {
                EXPECT_FALSE(v.getOption(IValue2::kWrapAround));
                EXPECT_FALSE(v.getOption(3));
            } },
        { "setOption",
            [](IValue2& v, RecordingReceiver&) {
                v.setOption(IValue2::kWrapAround, true);
                EXPECT_TRUE(v.getOption(IValue2::kWrapAround));
                // kOption4 does not stick on this value, while kWrapAround and kOption2 do.
                v.setOption(IValue2::kOption4, true);
                EXPECT_FALSE(v.getOption(IValue2::kOption4));
                v.setOption(IValue2::kOption2, true);
                EXPECT_TRUE(v.getOption(IValue2::kOption2));
            } },
    };
    IValue2* value = object->asInterface();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run(*value, receiver);
    }
    // receiver lives on the stack and is destroyed before object, so the value has to let go of it
    // first.
    value->setTarget(nullptr, 0);
}

TEST(ValueInterface, TextCopiesStopAtTheBufferSize)
{
    const std::u16string longText(200, u'x');
    auto value = makeObject<UStringValue>(longText.c_str());
    IValue2* view = value->asInterface();

    // Exactly the 128 units getText may fill: 127 of the 200 characters and a terminator at index
    // 127.
    std::u16string buffer(128, u'?');
    view->getText(buffer.data());
    EXPECT_EQ(buffer.substr(0, 127), longText.substr(0, 127));
    EXPECT_EQ(buffer[127], 0);

    // The size counts the terminator: 4 leaves room for three characters, 1 for the terminator
    // alone, and 0 or a negative size writes nothing. The s suffix keeps the embedded zero as part
    // of the expected string.
    struct Case {
        std::int32_t size;
        std::u16string written; // up to and with the last unit written
    } cases[] = { { 4, u"xxx\0"s }, { 1, u"\0"s }, { 0, u""s }, { -3, u""s } };
    for (const Case& c : cases) {
        std::u16string small(8, u'?');
        std::int32_t size = c.size;
        view->getTextBuffer(small.data(), &size);
        EXPECT_EQ(small.substr(0, c.written.size()), c.written) << c.size;
        // The unit just after the expected ones must still hold the fill character, which catches
        // a write past the given size.
        EXPECT_EQ(small[c.written.size()], u'?') << c.size;
    }
    // With a null buffer the call just reports the room needed, 200 characters and a terminator.
    std::int32_t needed = 0;
    view->getTextBuffer(nullptr, &needed);
    EXPECT_EQ(needed, 201);
    std::u16string whole(202, u'?');
    // With no size given the whole text is copied, so the caller must already know that the buffer
    // is large enough.
    view->getTextBuffer(whole.data(), nullptr);
    EXPECT_EQ(whole.substr(0, 201), longText + u'\0');
}

TEST(ValueInterface, APlainValueIsOnOrOff)
{
    auto value = makeObject<UValue>();
    IValue2* view = value->asInterface();
    EXPECT_EQ(value->getStyleCode(), 1);
    EXPECT_TRUE(view->getStateFlag());
    view->setValue(5);
    EXPECT_EQ(view->getValue(), 1);
    // A plain value has a fixed range of 0 to 1, so these two calls change nothing; the 5 set
    // above likewise became 1.
    view->setMin(7);
    view->setMax(7);
    EXPECT_EQ(view->getMin(), 0);
    EXPECT_EQ(view->getMax(), 1);
    EXPECT_EQ(view->getType(), IValue::kPlain);

    const std::pair<const char16_t*, std::int32_t> texts[] = { { u"On", 1 }, { u"on", 0 }, { u"Off", 0 }, { u"", 0 } };
    for (const auto& [text, expected] : texts) {
        // Starts from the opposite state, so each text has to change the value. Just the exact
        // "On" switches it on; "on" in lower case, "Off" and the empty text give 0.
        view->setValue(1 - expected);
        view->setText(text);
        EXPECT_EQ(view->getValue(), expected);
        char16_t shown[128];
        view->getText(shown);
        EXPECT_EQ(std::u16string(shown), expected ? u"On" : u"Off");
    }
    EXPECT_FALSE(view->resetToDefault());
    float normalized = 0;
    EXPECT_FALSE(value->getDefaultNormalized(normalized));
}

TEST(ValueInterface, TheInstalledReceiverIsOwnedAndReleasedWhenReplaced)
{
    auto value = makeObject<UIntValue>(0, 5);
    RecordingReceiver receiver(false);
    value->asInterface()->setTarget(&receiver, 3);
    FUnknown* plugTarget = value->asInterface()->getTarget();
    ASSERT_NE(plugTarget, nullptr);
    // getTarget returns a pointer without a reference for the caller. This one keeps the object
    // alive past the replacement, so that its count can still be read.
    plugTarget->addRef();
    value->asInterface()->setTarget(nullptr, 7);
    EXPECT_EQ(value->getTag(), 7);
    EXPECT_EQ(value->getTarget(), nullptr);
    // 0 shows that the value dropped its own reference when the receiver was replaced; the one
    // added above was the last.
    EXPECT_EQ(plugTarget->release(), 0u);

    // A borrowed target stays the caller's.
    auto target = makeObject<RecordingValueTarget>();
    value->setTarget(target.get(), 1, false);
    value->setTarget(nullptr, 1, false);
    // 2 is the reference held by target plus the one just added. The value neither kept one nor
    // gave back one that was not its own.
    EXPECT_EQ(target->addRef(), 2u);
    target->release();
}

// Shows numbers as roman I to III and reads them back; declines everything else.
class Roman : public FObject, public IStringRepresentation {
    DECLARE_FOBJECT_CLASS(Roman, FObject, "Roman")
    DECLARE_FOBJECT_REFCOUNT(FObject)
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        return FObject::queryInterface(iid, object);
    }
    std::int32_t toString(IValue2* value, IString* result) override
    {
        const std::int32_t number = value->getValue();
        // Declining leaves result untouched, and the value then writes its ordinary digits.
        if (number < 1 || number > 3)
            return kResultFalse;
        result->setText16(std::u16string(std::size_t(number), u'I').c_str());
        return kResultOk;
    }
    std::int32_t fromString(IValue2* value, const char16_t* text) override
    {
        const std::u16string given(text);
        if (given.empty() || given.find_first_not_of(u'I') != std::u16string::npos)
            return kResultFalse;
        // false keeps this inner step from telling the target.
        value->setValueEx(std::int32_t(given.size()), false);
        return kResultOk;
    }
};

TEST(ValueInterface, AStringRepresentationSpeaksForTheValue)
{
    auto value = makeObject<UIntValue>(0, 10);
    DependentOf dependent(*value);
    auto roman = makeObject<Roman>();
    value->asInterface()->setValue(2);
    // Drops the message from setting 2, so that the next take shows just the one sent by
    // installing the representation.
    static_cast<void>(dependent.take());
    value->setStringRepresentation(roman.get());
    EXPECT_EQ(value->getStringRepresentation(), roman.get());
    EXPECT_EQ(dependent.take(), std::vector<std::int32_t> { UValue::kMsgChanged });

    // Run in order on one value. "III" reads as 3; "7" is declined both ways and handled by the
    // value itself; "I" gives 1; "5+" is declined, so the value adds 5 to that 1 and shows "6".
    const std::pair<const char16_t*, const char16_t*> cases[]
        = { { u"III", u"III" }, { u"7", u"7" }, { u"I", u"I" }, { u"5+", u"6" } };
    for (const auto& [typed, shown] : cases) {
        value->fromString(typed);
        String text;
        value->toString(text);
        EXPECT_EQ(std::u16string(text.text16()), shown) << std::string(typed, typed + 1);
    }
    String preview;
    // Shows the text for another number through the same representation, while the value itself is
    // still 6 afterwards.
    value->toStringForValue(3, preview);
    EXPECT_EQ(std::u16string(preview.text16()), u"III");
    EXPECT_EQ(value->getValue(), 6);
    // roman goes out of scope before value does, so it is taken out first.
    value->setStringRepresentation(nullptr);
}

} // namespace
