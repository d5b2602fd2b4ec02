/*
 * Checks that a cancel from one thread ends a loop running in another, with the hook's position
 * matching the steps the loop counted.
 */
#include "files/progress/ProgressHook.h"

#include "services/values/ProgressIntValue.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ProgressHookConcurrency, CancelFromAnotherThreadIsSeenByTheWorkingThread)
{
    auto* hook = new ProgressHook;
    ProgressHook::CancelFlag flag { 0 };
    hook->setCancelFlag(&flag);
    auto value = ProgressIntValue::create();
    // A range this large keeps the position from reaching its maximum, where it would stop
    // matching chunks.
    value->setMax(1 << 30);
    hook->setProgressValue(value->asInterface());

    std::atomic<bool> working { false };
    std::int64_t chunks = 0;
    std::thread worker([&] {
        hook->begin();
        working = true;
        while (!hook->isCanceled()) {
            hook->advance(1);
            ++chunks;
            std::this_thread::yield();
        }
        hook->end();
    });
    // Waits until the worker has called begin, so the cancel falls into running work.
    while (!working)
        std::this_thread::yield();
    EXPECT_EQ(hook->cancel(), &flag);
    // chunks is a plain integer, so it may be read only after the join.
    worker.join();

    EXPECT_TRUE(hook->isCanceled());
    EXPECT_FALSE(hook->isActive());
    EXPECT_EQ(hook->getPosition(), double(chunks));
    hook->release();
}

} // namespace
