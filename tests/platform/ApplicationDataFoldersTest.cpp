/*
 * Checks how the preferences and support folders are derived from HOME and the XDG variables, and
 * what happens when the support folder is missing or cannot be made. Each test sets the variables
 * through EnvironmentScope objects first and then asks for the folder.
 */
#include "platform/ApplicationDataFolders.h"

#include "tests/support/EnvironmentScope.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

using namespace Platform;
using TestSupport::EnvironmentScope;

TEST(ApplicationDataFolders, PreferencesFolderFollowsTheBaseDirectoryRules)
{
    EnvironmentScope home("HOME", "/home/someone");
    {
        EnvironmentScope config("XDG_CONFIG_HOME", "/etc/mine");
        EXPECT_EQ(preferencesFolder(), "/etc/mine/");
    }
    {
        EnvironmentScope config("XDG_CONFIG_HOME", "relative/config"); // ignored
        EXPECT_EQ(preferencesFolder(), "/home/someone/.config/");
    }
    // With the variable absent, the result is the same as for a relative value: .config below
    // HOME.
    EnvironmentScope config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(preferencesFolder(), "/home/someone/.config/");
}

TEST(ApplicationDataFolders, SupportFolderIsMadePrivateWhenMissing)
{
    TestSupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    EnvironmentScope home("HOME", folder.path().c_str());
    EnvironmentScope data("XDG_DATA_HOME", nullptr);

    const std::string support = applicationSupportFolder();
    EXPECT_EQ(support, folder.path().string() + "/.local/share/");
    struct stat status { };
    ASSERT_EQ(::stat(support.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask drops the file type bits of st_mode and leaves the permissions, which must grant
    // access to the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(applicationSupportFolder(), support); // found again, unchanged
}

TEST(ApplicationDataFolders, SupportFolderThatCannotBeMadeIsEmpty)
{
    TestSupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    // A regular file stands where a parent folder is needed, so making share below it fails
    // whatever rights the user has. The path is absolute, so it is not passed over as a relative
    // one would be.
    const auto blocker = folder.path() / "file";
    std::ofstream(blocker) << "in the way";
    EnvironmentScope data("XDG_DATA_HOME", (blocker / "share").c_str());
    EXPECT_EQ(applicationSupportFolder(), "");
}
