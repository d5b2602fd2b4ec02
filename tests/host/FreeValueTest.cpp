/*
 * Tests the host's own value object: how changes are reported, how input is held in range and
 * shown as text, and how console commands reach it. A change is told in two ways: the receiver set
 * on the value hears of it at once, while dependents and the listener of the HostValues list hear
 * of it when the main run loop runs. Tests therefore call runLoop before they look at the latter.
 * Values come from the fixture's list or, by class ID, from a HostContext.
 */
#include "host/FreeValue.h"

#include "core/base/IDependent.h"
#include "host/HostContext.h"
#include "host/HostUpdateHandler.h"
#include "host/ValueCommands.h"
#include "objects/IValueChangeReceiver.h"
#include "platform/MainRunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A dependent of the host's objects that notes the messages it hears.
class Follower final : public IDependent {
public:
    // Both interfaces are answered with the same IDependent pointer. No reference is counted, as
    // the object lives until its scope in the test ends.
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IDependent::iid.bytes())) {
            *object = static_cast<IDependent*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; } // lives on the test's stack
    // The parameter hides the field of the same name, hence this->. Only the last sender is kept,
    // but all messages are.
    void update(FUnknown* changed, std::int32_t message) override
    {
        this->changed = changed;
        messages.push_back(message);
    }

    FUnknown* changed = nullptr;
    std::vector<std::int32_t> messages;
};

// A value's receiver (setTarget) that notes each value it is told of with its tag.
class Receiver final : public IValueChangeReceiver {
public:
    ResultCode queryInterface(const TUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; } // lives on the test's stack
    // Announcements of a coming change are ignored, so told counts completed changes only.
    void valueChangePending(IValue2*, std::int32_t) override { }
    void valueChanged(IValue2* value, std::int32_t tag) override { told.emplace_back(value, tag); }

    std::vector<std::pair<IValue2*, std::int32_t>> told;
};

class FreeValueTest : public ::testing::Test {
protected:
    // The main thread must be named before a value changes, because the later reports run on that
    // thread's loop.
    void SetUp() override { Platform::MainRunLoop::instance().designateCurrentThreadAsMain(); }
    void TearDown() override
    {
        // Gives back the reference that came with new. The list in m_values is still there while
        // the loop runs below, since members are destroyed after TearDown.
        m_handler->release();
        // What the values still posted runs now, so that nothing outlives the test.
        Platform::MainRunLoop::instance().runFor(5ms);
    }

    // The HostRef holds the value; being in the list does not keep it alive.
    HostRef<FreeValue> make() { return HostRef<FreeValue>::adopt(HostValues::make(m_values, m_handler)); }
    static void runLoop() { Platform::MainRunLoop::instance().runFor(20ms); }

    HostUpdateHandler* m_handler = new HostUpdateHandler;
    std::shared_ptr<HostValues> m_values = std::make_shared<HostValues>();
};

} // namespace

// A change is told on the main run loop: to the dependents always (while change messages are
// on), to the listener only when a client made it.
TEST_F(FreeValueTest, ChangesAreToldOnTheMainRunLoop)
{
    HostRef<FreeValue> value = make();
    Follower follower;
    ASSERT_EQ(m_handler->addDependent(static_cast<IValue2*>(value.get()), &follower), kResultOk);
    std::vector<std::string> heard;
    // The listener writes to a local of this test, so no report may still be waiting when the test
    // returns; the last runLoop below takes care of that.
    m_values->setListener([&](FreeValue& changed) { heard.push_back(ValueCommands::clientChange(changed)); });

    value->setNormalized(0.75f, true);
    EXPECT_TRUE(follower.messages.empty()) << "told later, on the main run loop";
    runLoop();
    EXPECT_EQ(follower.messages, std::vector<std::int32_t> { IDependent::kMessageChanged });
    // The sender is compared as the FUnknown reached through IValue2, the pointer under which the
    // follower was added.
    EXPECT_EQ(follower.changed, static_cast<FUnknown*>(static_cast<IValue2*>(value.get())));
    EXPECT_EQ(heard, std::vector<std::string> { "value 1 changed by a client: 0.75\n" });

    value->setByHost(0.25f);
    runLoop();
    EXPECT_EQ(follower.messages.size(), 2u);
    EXPECT_EQ(heard.size(), 1u) << "the host's own change is printed by the console itself";

    // The same value again is no change; with change messages off the dependents hear nothing.
    value->setValueFloat(0.25f, true);
    value->enableNotifications(false);
    value->setValueFloat(0.5f, true);
    runLoop();
    EXPECT_EQ(follower.messages.size(), 2u);
    // The one new entry is the change to 0.5: turning change messages off silences the dependents,
    // not the listener.
    EXPECT_EQ(heard.size(), 2u);
    // The follower lives in this stack frame, so the handler must forget it before the test
    // returns.
    EXPECT_EQ(m_handler->removeDependent(nullptr, &follower), kResultOk);
}

// The receiver a client sets is told at once, on the changing thread, with its tag, of the changes
// that ask for it; not of the others, nor once it is taken away.
TEST_F(FreeValueTest, TheReceiverIsToldWithItsTagOfTheChangesThatAskForIt)
{
    HostRef<FreeValue> value = make();
    IValue2* asValue = value.get();
    Receiver receiver;
    value->setTarget(&receiver, 7);
    EXPECT_EQ(value->getTarget(), static_cast<FUnknown*>(&receiver));
    EXPECT_EQ(value->getTag(), 7);

    value->setValueFloat(0.4f, true);
    value->setValueFloat(0.6f, false);
    value->setTextEx(u"0.7", false);
    value->setTextEx(u"0.8", true);
    value->setValueFloat(0.8f, true); // no change
    // Two entries from five calls: 0.4 and the text 0.8 pass true and change the value, 0.6 and
    // the text 0.7 pass false, and the last call finds 0.8 already there.
    EXPECT_EQ(receiver.told, (std::vector<std::pair<IValue2*, std::int32_t>> { { asValue, 7 }, { asValue, 7 } }));

    value->setTarget(nullptr, 0);
    value->setValueFloat(0.1f, true);
    EXPECT_EQ(receiver.told.size(), 2u);
    EXPECT_EQ(value->getTarget(), nullptr);
    runLoop();
}

// What each setter leaves (the value ranges 0 to 1 unless the case changes it).
TEST_F(FreeValueTest, SettersKeepTheValueInsideItsRangeAndIgnoreWhatIsNoNumber)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table capture nothing and get the value
        // as their argument.
        void (*set)(FreeValue&);
        float value;
        float normalized;
        const char* text;
    };
    // Each row starts from a new value at 0. With a maximum of 10, a normalized 0.25 is 2.5; 42 in
    // a range up to 100 is 0.42 normalized. Text counts as a number only as a whole: spaces around
    // it are allowed, but "0.5x" leaves the value at 0. In the empty range both ends are 1, so the
    // value moves up to 1, and its normalized form is 0, where a plain division would be 0 by 0.
    const std::vector<Case> table {
        { "float", [](FreeValue& v) { v.setValueFloat(0.4f, true); }, 0.4f, 0.4f, "0.40" },
        { "float above the range", [](FreeValue& v) { v.setValueFloat(7.0f, true); }, 1.0f, 1.0f, "1.00" },
        { "float NaN", [](FreeValue& v) { v.setValueFloat(std::numeric_limits<float>::quiet_NaN(), true); }, 0.0f, 0.0f,
            "0.00" },
        { "normalized", [](FreeValue& v) { v.setNormalized(0.5f, false); }, 0.5f, 0.5f, "0.50" },
        { "normalized below 0", [](FreeValue& v) { v.setNormalized(-3.0f, true); }, 0.0f, 0.0f, "0.00" },
        { "normalized in a range",
            [](FreeValue& v) {
                v.setMaxFloat(10.0f);
                v.setNormalized(0.25f, true);
            },
            2.5f, 0.25f, "2.50" },
        { "text", [](FreeValue& v) { v.setTextEx(u" 0.3 ", true); }, 0.3f, 0.3f, "0.30" },
        { "text no number", [](FreeValue& v) { v.setTextEx(u"loud", true); }, 0.0f, 0.0f, "0.00" },
        { "text with more", [](FreeValue& v) { v.setText(u"0.5x"); }, 0.0f, 0.0f, "0.00" },
        { "text null", [](FreeValue& v) { v.setTextEx(nullptr, true); }, 0.0f, 0.0f, "0.00" },
        { "integer",
            [](FreeValue& v) {
                v.setMax(100);
                v.setValueEx(42, true);
            },
            42.0f, 0.42f, "42.00" },
        { "range shrinks below it",
            [](FreeValue& v) {
                v.setValueFloat(0.9f, true);
                // Lowering the maximum pulls the stored value along: 0.9 becomes 0.5, which is now
                // the top of the range and so 1.0 normalized.
                v.setMaxFloat(0.5f);
            },
            0.5f, 1.0f, "0.50" },
        { "empty range", [](FreeValue& v) { v.setMinFloat(1.0f); }, 1.0f, 0.0f, "1.00" },
        { "default",
            [](FreeValue& v) {
                v.setDefaultFloat(0.6f);
                v.setValueFloat(0.1f, true);
                EXPECT_TRUE(v.resetToDefault());
            },
            0.6f, 0.6f, "0.60" },
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.what);
        HostRef<FreeValue> value = make();
        row.set(*value.get());
        EXPECT_FLOAT_EQ(value->getValueFloat(), row.value);
        EXPECT_NEAR(value->getNormalized(), row.normalized, 1e-6);
        EXPECT_EQ(value->describe(), row.text);
        char16_t text[IParameter::kTextUnits] = {};
        value->getText(text);
        // The expected text is ASCII, so widening it char by char gives the same text in 16-bit
        // units.
        EXPECT_EQ(std::u16string(text), std::u16string(row.text, row.text + std::char_traits<char>::length(row.text)));
    }
    // Without a default both calls answer false, and the caller's variable is left as it was; 5.0
    // lies outside the range, so a write would show.
    HostRef<FreeValue> fresh = make();
    float defaultValue = 5.0f;
    EXPECT_FALSE(fresh->resetToDefault());
    EXPECT_FALSE(fresh->getDefaultFloat(&defaultValue));
    EXPECT_FLOAT_EQ(defaultValue, 5.0f);
}

TEST_F(FreeValueTest, TheTextBufferIsSizedAsAskedAndCutWithItsTerminator)
{
    HostRef<FreeValue> value = make();
    value->setMaxFloat(1000.0f);
    value->setValueFloat(123.5f, true);
    std::int32_t size = 0;
    // A null buffer asks for the needed size only, counted in 16-bit units.
    value->getTextBuffer(nullptr, &size);
    EXPECT_EQ(size, 7); // "123.50" and its terminator
    // The x marks show how far the call writes. With room for 4 units the text is cut to "123"
    // with its terminator at index 3, so index 4 must keep its mark.
    char16_t buffer[8] = { u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x' };
    std::int32_t small = 4;
    value->getTextBuffer(buffer, &small);
    EXPECT_EQ(std::u16string(buffer), u"123");
    EXPECT_EQ(buffer[4], u'x');
}

// The host's class maker makes a new numbered value for the host value interface's class ID; the
// console lists and sets them; a released value leaves the list.
TEST_F(FreeValueTest, TheContextMakesNumberedValuesTheConsoleListsAndSets)
{
    auto* context = new HostContext(nullptr, [](void*) { return std::string(); });
    HostRef<HostContext> contextRef = HostRef<HostContext>::adopt(context);
    // A reference into the context, valid only while contextRef holds it.
    HostValues& values = context->getValues();
    EXPECT_EQ(ValueCommands::run(values, "value"),
        std::string("no values yet: a client makes one by creating the value class\n"));

    FUnknown* first = nullptr;
    FUnknown* second = nullptr;
    ASSERT_EQ(context->createInstance(IValue2::iid.bytes(), &first), kResultOk);
    ASSERT_EQ(context->createInstance(IValue2::iid.bytes(), &second), kResultOk);
    void* asked = nullptr;
    ASSERT_EQ(first->queryInterface(IParameter::iid.bytes(), &asked), kResultOk);
    EXPECT_EQ(asked, static_cast<void*>(first)) << "every value ID answers the one value";
    // Gives back the reference the query added; otherwise the release of first further down would
    // not be the last one.
    static_cast<FUnknown*>(asked)->release();

    struct Case {
        const char* line;
        std::optional<std::string> printed;
    };
    // The rows run in order on the same two values, so later ones see what earlier ones set. A 2
    // is held to the maximum and prints as 1.00. Numbers start at 1: 0 and -1 are usage errors,
    // while 3 is well formed but names no value. A line that is not a value command gives nullopt
    // and not a usage text.
    const std::vector<Case> table {
        { "value", "value 1: 0.00\nvalue 2: 0.00\n" },
        { "value set 0.5", "value 1: 0.50\nvalue 2: 0.50\n" },
        { "  value   2  set  2 ", "value 2: 1.00\n" },
        { "value", "value 1: 0.50\nvalue 2: 1.00\n" },
        { "value 3 set 0.1", "no value 3\n" },
        { "value set nan", "usage: value | value set X | value N set X\n" },
        { "value set", "usage: value | value set X | value N set X\n" },
        { "value 0 set 1", "usage: value | value set X | value N set X\n" },
        { "value -1 set 1", "usage: value | value set X | value N set X\n" },
        { "value 1 set 1e999", "usage: value | value set X | value N set X\n" },
        { "valuex", std::nullopt },
        { "device", std::nullopt },
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(ValueCommands::run(values, row.line), row.printed);
    }
    // The changes told later hold their values until then.
    first->release();
    runLoop();
    // The remaining value keeps its number 2 after value 1 is gone.
    EXPECT_EQ(ValueCommands::run(values, "value"), std::string("value 2: 1.00\n"));
    second->release();
    runLoop();
    EXPECT_TRUE(values.living().empty());
}
