#include "files/environment/OwnBundle.h"

#include "platform/BundleLayout.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(OwnBundle, IsThreeLevelsAboveTheModuleFile)
{
    // The files library is linked into this test program, so the program is the module.
    const std::string program = std::filesystem::canonical("/proc/self/exe").string();
    const std::shared_ptr<const Platform::Bundle> bundle = getOwnBundle();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->getFolder(), Platform::bundleFolderOfExecutable(program));
    EXPECT_EQ(getOwnBundle(), bundle); // found once
}

TEST(OwnBundleDeathTest, ReleaseIsForGood)
{
    // In a child process: the release must not reach the other tests.
    EXPECT_EXIT(
        {
            const std::shared_ptr<const Platform::Bundle> held = getOwnBundle();
            releaseOwnBundle();
            const bool gone = !getOwnBundle() && !getOwnBundle();
            std::exit(gone && held && !held->getFolder().empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
