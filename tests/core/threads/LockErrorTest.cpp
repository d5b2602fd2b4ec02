/*
 * Checks that reported lock error codes reach the installed handler in order and that a null
 * handler puts the silent default back.
 */
#include "core/threads/LockError.h"

#include "tests/core/LockErrorRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

TEST(LockError, ReportsReachTheInstalledHookUntilNullRestoresTheSilentDefault)
{
    {
        TestSupport::LockErrorRecorder recorder;
        reportLockError(kLockTableFull);
        reportLockError(11);
        EXPECT_THAT(recorder.codes(), ElementsAre(kLockTableFull, 11));
        setLockErrorHandler(nullptr);
        reportLockError(kLockNotHeld); // the default does nothing and must not crash
        EXPECT_THAT(recorder.codes(), ElementsAre(kLockTableFull, 11));
    }
    // The recorder is destroyed by now, and reporting must still work.
    reportLockError(kLockNotHeld);
}
