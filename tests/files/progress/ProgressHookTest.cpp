/*
 * Checks the hook's behaviour with nothing attached, its cancel flag, its nesting count and its
 * reference count.
 */
#include "files/progress/ProgressHook.h"

#include <gtest/gtest.h>

namespace {

// Owns the creation reference and releases it at scope end. The hook is made with new because it
// deletes itself at zero.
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
    // With no progress value attached there is nowhere to keep a position, so it reads 0.
    EXPECT_EQ(hook.getPosition(), 0);
    hook.setText(u"ignored without a status value");
}

TEST(ProgressHook, CancelNeedsAnAttachedFlag)
{
    HookHolder holder;
    ProgressHook& hook = *holder.hook;
    EXPECT_FALSE(hook.isCanceled());
    EXPECT_EQ(hook.cancel(), nullptr);
    EXPECT_FALSE(hook.isCanceled());

    ProgressHook::CancelFlag flag { 0 };
    // The flag belongs to the caller: the hook only points to it, so it must be detached or
    // outlive the hook's use.
    hook.setCancelFlag(&flag);
    EXPECT_EQ(hook.getCancelFlag(), &flag);
    EXPECT_FALSE(hook.isCanceled());
    EXPECT_EQ(hook.cancel(), &flag);
    EXPECT_EQ(flag.load(), 1);
    EXPECT_TRUE(hook.isCanceled());
    hook.setCancelFlag(nullptr);
    EXPECT_FALSE(hook.isCanceled());
}

TEST(ProgressHook, NestingAndScale)
{
    HookHolder holder;
    ProgressHook& hook = *holder.hook;
    EXPECT_FALSE(hook.isActive());
    hook.begin();
    hook.begin();
    // Two begins and one end leave the hook active.
    hook.end();
    EXPECT_TRUE(hook.isActive());
    hook.end();
    EXPECT_FALSE(hook.isActive());

    EXPECT_EQ(hook.getScale(), 1);
    hook.setScale(1024);
    EXPECT_EQ(hook.getScale(), 1024);
}

TEST(ProgressHook, ReferenceCountingDeletesAtZero)
{
    auto* hook = new ProgressHook;
    EXPECT_EQ(hook->addRef(), 2u);
    EXPECT_EQ(hook->release(), 1u);
    // The object is gone after this call and must not be touched again.
    EXPECT_EQ(hook->release(), 0u);
}

} // namespace
