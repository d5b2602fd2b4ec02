/*
 * Checks that the unnamed folder comes back as an independent copy, and that the user folders are
 * derived from the environment on first use and then stay fixed.
 */
#include "files/paths/SpecialFolders.h"

#include "tests/support/EnvironmentScope.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using TestSupport::EnvironmentScope;

TEST(SpecialFolders, UnnamedFolderIsAnEmptyFolderPathAndCopiesAreIndependent)
{
    FNPath first = SpecialFolders::getUnnamedFolder();
    const FNPath second = SpecialFolders::getUnnamedFolder();
    EXPECT_TRUE(first.isFolder());
    EXPECT_EQ(first.getPosixText(), "");
    EXPECT_TRUE(first.equals(second));
    // Renaming one copy must not reach what the next call returns.
    first.setName(u"changed");
    EXPECT_EQ(SpecialFolders::getUnnamedFolder().getName().length(), 0);
}

// The user folders are looked up once per process: this test is the only one that asks, with a
// home of its own.
TEST(SpecialFolders, UserFoldersAreFoundOnceAndMadeWhenMissing)
{
    TestSupport::TemporaryFolder home;
    ASSERT_FALSE(home.path().empty());
    // Has to be set before the first lookup, because that answer is kept for the rest of the
    // process.
    EnvironmentScope homeVariable("HOME", home.path().c_str());
    EnvironmentScope config("XDG_CONFIG_HOME", nullptr);
    EnvironmentScope music("XDG_MUSIC_DIR", nullptr);

    // With null given for both XDG variables, the folder is expected at "Music" below HOME,
    // created by the lookup itself.
    const FNPath found = SpecialFolders::getMusicFolder();
    EXPECT_TRUE(found.isFolder());
    EXPECT_EQ(found.getPosixText(), (home.path() / "Music").string());
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / "Music"));
    EXPECT_EQ(SpecialFolders::getHomeFolder().getPosixText(), home.path().string());

    EnvironmentScope movedHome("HOME", "/nowhere");
    EXPECT_EQ(SpecialFolders::getMusicFolder().getPosixText(), found.getPosixText()) << "kept from the first use";
}
