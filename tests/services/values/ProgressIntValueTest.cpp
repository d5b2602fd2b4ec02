/*
 * Checks the values behind a progress hook and the integer value itself. The hook passes its
 * range, position and text on to the value objects attached to it, so the tests drive the hook and
 * read the values. ProgressIntValue also calls one installed function on every set; that function
 * is shared by the whole class, so a test that installs it must remove it again.
 */
#include "services/values/ProgressIntValue.h"
#include "services/values/UStringValue.h"

#include "files/progress/ProgressHook.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drops the hook's reference when the test leaves its scope, also when it leaves early.
struct HookHolder {
    ProgressHook* hook = new ProgressHook;
    ~HookHolder() { hook->release(); }
};

TEST(ProgressHookValues, ProgressValueTakesRangePositionAndAdvance)
{
    HookHolder holder;
    ProgressHook& hook = *holder.hook;
    auto value = ProgressIntValue::create();
    hook.setProgressValue(value->asInterface());
    hook.setMaximum(100);
    hook.setPosition(40);
    hook.advance(5);
    EXPECT_EQ(hook.getPosition(), 45);
    EXPECT_EQ(value->getValue(), 45);
    // Beyond the maximum the position stops there: 500 becomes 100.
    hook.setPosition(500);
    EXPECT_EQ(hook.getPosition(), 100);

    // Positions beyond the int32 range saturate instead of wrapping.
    hook.setMinimum(-1e300);
    hook.setMaximum(1e300);
    EXPECT_EQ(value->getMin(), INT32_MIN);
    EXPECT_EQ(value->getMax(), INT32_MAX);
    hook.setPosition(1e300);
    EXPECT_EQ(value->getValue(), INT32_MAX);
    hook.advance(1);
    EXPECT_EQ(value->getValue(), INT32_MAX);

    auto status = makeObject<UStringValue>();
    hook.setStatusValue(status->asInterface());
    hook.setText(u"Copying File: a.wav");
    EXPECT_EQ(std::u16string(String(status->getText()).text16()), u"Copying File: a.wav");
}

TEST(ProgressHookValues, TheFlagLivesInAPlainValueFromTheRegistry)
{
    HookHolder holder;
    ProgressHook& hook = *holder.hook;
    EXPECT_FALSE(hook.getFlag());
    hook.setFlag(true);
    EXPECT_TRUE(hook.getFlag());
    hook.setFlag(false);
    EXPECT_FALSE(hook.getFlag());
}

// The callback is a plain function with no place for state, so it reports through these two
// variables; the test resets the count before using it.
std::int32_t callbackCalls = 0;
std::int32_t lastCallbackValue = -1;

std::int32_t countingCallback(ProgressIntValue& value)
{
    ++callbackCalls;
    lastCallbackValue = value.getValue();
    return 42;
}

TEST(ProgressIntValue, EverySetCallsTheInstalledCallback)
{
    auto value = ProgressIntValue::create();
    EXPECT_EQ(value->getMin(), 0);
    EXPECT_EQ(value->getMax(), 1);
    EXPECT_TRUE(value->isTypeOf("UIntValue"));
    EXPECT_TRUE(value->isTypeOf("UValue"));
    // With no callback installed the call answers 0; once one is installed, its result is passed
    // through, here 42.
    EXPECT_EQ(ProgressIntValue::callCallback(*value), 0);

    ProgressIntValue::setCallback(&countingCallback);
    callbackCalls = 0;
    value->setValue(1);
    value->asInterface()->setValue(1);
    EXPECT_EQ(callbackCalls, 2) << "also when the value stays, and through the interface";
    EXPECT_EQ(lastCallbackValue, 1);
    EXPECT_EQ(ProgressIntValue::callCallback(*value), 42);
    ProgressIntValue::setCallback(nullptr);
    value->setValue(0);
    // The third call is the direct callCallback above. Setting the value after the callback was
    // removed adds none.
    EXPECT_EQ(callbackCalls, 3);
}

TEST(ProgressIntValue, CloneCopiesValueAndRange)
{
    auto value = ProgressIntValue::create();
    // The maximum starts at 1, so it is raised before 20 is set.
    value->setMax(50);
    value->setValue(20);
    IPtr<CmObject> copy = value->clone();
    ASSERT_TRUE(copy && copy->isTypeOf("ProgressIntValue"));
    auto* typed = static_cast<ProgressIntValue*>(copy.get());
    EXPECT_EQ(typed->getValue(), 20);
    EXPECT_EQ(typed->getMax(), 50);
}

} // namespace
