#include "files/progress/ProgressHook.h"

#include "files/progress/ProgressIntValue.h"
#include "files/progress/UValue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A status value that keeps the last text it was given.
class TextValue : public UValue {
    DECLARE_FOBJECT_CLASS(TextValue, UValue, "TextValue")

    bool fromString(const char16_t* text) override
    {
        lastText = text ? text : u"";
        return true;
    }
    std::u16string lastText;
};

struct HookHolder {
    ProgressHook* hook = new ProgressHook;
    ~HookHolder() { hook->release(); }
};

TEST(ProgressHook, WithoutProgressValueRangeAndPositionAreIgnored)
{
    HookHolder holder;
    ProgressHook& hook = *holder.hook;
    hook.setMinimum(10);
    hook.setMaximum(20);
    hook.setPosition(15);
    hook.advance(3);
    EXPECT_EQ(hook.getPosition(), 0);
    hook.setText(u"ignored without a status value");
}

TEST(ProgressHook, ProgressValueTakesRangePositionAndAdvance)
{
    HookHolder holder;
    ProgressHook& hook = *holder.hook;
    auto value = ProgressIntValue::create();
    hook.setProgressValue(value.get());
    hook.setMaximum(100);
    hook.setPosition(40);
    hook.advance(5);
    EXPECT_EQ(hook.getPosition(), 45);
    EXPECT_EQ(value->getIntValue(), 45);
    hook.setPosition(500);
    EXPECT_EQ(hook.getPosition(), 100);

    auto status = makeObject<TextValue>();
    hook.setStatusValue(status.get());
    hook.setText(u"Copying File: a.wav");
    EXPECT_EQ(status->lastText, u"Copying File: a.wav");
}

TEST(ProgressHook, CancelNeedsAnAttachedFlag)
{
    HookHolder holder;
    ProgressHook& hook = *holder.hook;
    EXPECT_FALSE(hook.isCanceled());
    EXPECT_EQ(hook.cancel(), nullptr);
    EXPECT_FALSE(hook.isCanceled());

    ProgressHook::CancelFlag flag { 0 };
    hook.setCancelFlag(&flag);
    EXPECT_EQ(hook.getCancelFlag(), &flag);
    EXPECT_FALSE(hook.isCanceled());
    EXPECT_EQ(hook.cancel(), &flag);
    EXPECT_EQ(flag.load(), 1);
    EXPECT_TRUE(hook.isCanceled());
    hook.setCancelFlag(nullptr);
    EXPECT_FALSE(hook.isCanceled());
}

TEST(ProgressHook, NestingFlagAndScale)
{
    HookHolder holder;
    ProgressHook& hook = *holder.hook;
    EXPECT_FALSE(hook.isActive());
    hook.begin();
    hook.begin();
    hook.end();
    EXPECT_TRUE(hook.isActive());
    hook.end();
    EXPECT_FALSE(hook.isActive());

    EXPECT_FALSE(hook.getFlag());
    hook.setFlag(true);
    EXPECT_TRUE(hook.getFlag());
    hook.setFlag(false);
    EXPECT_FALSE(hook.getFlag());

    EXPECT_EQ(hook.getScale(), 1);
    hook.setScale(1024);
    EXPECT_EQ(hook.getScale(), 1024);
}

TEST(ProgressHook, ReferenceCountingDeletesAtZero)
{
    auto* hook = new ProgressHook;
    EXPECT_EQ(hook->addRef(), 2u);
    EXPECT_EQ(hook->release(), 1u);
    EXPECT_EQ(hook->release(), 0u);
}

std::int32_t callbackCalls = 0;
std::int32_t lastCallbackValue = -1;

std::int32_t countingCallback(ProgressIntValue& value)
{
    ++callbackCalls;
    lastCallbackValue = value.getIntValue();
    return 42;
}

TEST(ProgressIntValue, EverySetCallsTheInstalledCallback)
{
    auto value = ProgressIntValue::create();
    EXPECT_EQ(value->getMin(), 0);
    EXPECT_EQ(value->getMax(), 1);
    EXPECT_TRUE(value->isTypeOf("UIntValue"));
    EXPECT_TRUE(value->isTypeOf("UValue"));
    EXPECT_EQ(ProgressIntValue::callCallback(*value), 0);

    ProgressIntValue::setCallback(&countingCallback);
    callbackCalls = 0;
    value->setValue(1);
    value->setValue(1);
    EXPECT_EQ(callbackCalls, 2);
    EXPECT_EQ(lastCallbackValue, 1);
    EXPECT_EQ(ProgressIntValue::callCallback(*value), 42);
    ProgressIntValue::setCallback(nullptr);
    value->setValue(0);
    EXPECT_EQ(callbackCalls, 3);
}

TEST(ProgressIntValue, CloneCopiesValueAndRange)
{
    auto value = ProgressIntValue::create();
    value->setMax(50);
    value->setValue(20);
    IPtr<CmObject> copy = value->clone();
    ASSERT_TRUE(copy && copy->isTypeOf("ProgressIntValue"));
    auto* typed = static_cast<ProgressIntValue*>(copy.get());
    EXPECT_EQ(typed->getIntValue(), 20);
    EXPECT_EQ(typed->getMax(), 50);
}

TEST(UIntValue, SetValuesAreRoundedAndKeptInRange)
{
    UIntValue value(-5, 5);
    EXPECT_EQ(value.getIntValue(), -5);
    const std::pair<double, std::int32_t> cases[] = { { 2.4, 2 }, { 2.6, 3 }, { 99, 5 }, { -99, -5 }, { 1e300, 5 } };
    for (const auto& [given, kept] : cases) {
        value.setValue(given);
        EXPECT_EQ(value.getIntValue(), kept) << given;
    }
    EXPECT_TRUE(value.fromString(u"4"));
    EXPECT_EQ(value.getIntValue(), 4);
    EXPECT_FALSE(value.fromString(u"four"));
    EXPECT_EQ(value.getIntValue(), 4);
}

} // namespace
