/*
 * Checks how a user's standard folders are found and made. Each test runs in a fixture that points
 * HOME at a temporary folder and takes the XDG variables out of play, so the machine's own
 * settings do not decide the results. The expected order is an absolute path from the variable,
 * then one from user-dirs.dirs, then the usual name below home.
 */
#include "platform/UserFolders.h"

#include "tests/support/EnvironmentScope.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

using namespace Platform;
using TestSupport::EnvironmentScope;

namespace {

// A home folder of the test's own, with no XDG settings but the ones the test makes.
class UserFolders : public testing::Test {
protected:
    // An empty path would put the expected folders at the root of the file system, so the test
    // body does not run then.
    void SetUp() override { ASSERT_FALSE(m_home.path().empty()); }

    [[nodiscard]] std::string home() const { return m_home.path().string(); }

private:
    TestSupport::TemporaryFolder m_home;

protected:
    // Members are initialised in the order of declaration, so m_home has to stay above this one.
    EnvironmentScope m_homeVariable { "HOME", m_home.path().c_str() };
    EnvironmentScope m_config { "XDG_CONFIG_HOME", nullptr };
    EnvironmentScope m_pictures { "XDG_PICTURES_DIR", nullptr };
    EnvironmentScope m_music { "XDG_MUSIC_DIR", nullptr };
    EnvironmentScope m_documents { "XDG_DOCUMENTS_DIR", nullptr };
    EnvironmentScope m_videos { "XDG_VIDEOS_DIR", nullptr };
};

bool isPrivateFolder(const std::string& path)
{
    struct stat status { };
    // The mask leaves only the permission bits: 0700 gives the owner full access and nobody else
    // any.
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & 0777) == 0700;
}

} // namespace

TEST_F(UserFolders, UsualNamesBelowHomeAreMadePrivate)
{
    const std::pair<UserFolder, std::string> cases[] = {
        { UserFolder::Home, "" },
        { UserFolder::Pictures, "/Pictures" },
        { UserFolder::Music, "/Music" },
        { UserFolder::Documents, "/Documents" },
        { UserFolder::Movies, "/Videos" },
    };
    for (const auto& [which, relative] : cases) {
        const std::string folder = userFolder(which);
        EXPECT_EQ(folder, home() + relative);
        if (!relative.empty()) {
            EXPECT_TRUE(isPrivateFolder(folder)) << folder;
        }
    }
}

TEST_F(UserFolders, SettingsComeFromTheVariableThenTheUserDirsFile)
{
    std::filesystem::create_directories(home() + "/.config");
    // The unnamed stream is closed at the end of the statement, so the whole file is written
    // before userFolder is called.
    std::ofstream(home() + "/.config/user-dirs.dirs") << "# written by the test\n"
                                                      << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n"
                                                      << "XDG_DOCUMENTS_DIR=\"relative/Docs\"\n"
                                                      << "XDG_VIDEOS_DIR=\"" << home() << "/Films\"\n";
    const std::string elsewhere = home() + "/elsewhere/Pics";
    EnvironmentScope pictures("XDG_PICTURES_DIR", elsewhere.c_str());
    EnvironmentScope relativeMusic("XDG_MUSIC_DIR", "not/absolute");

    EXPECT_EQ(userFolder(UserFolder::Pictures), elsewhere);
    EXPECT_EQ(userFolder(UserFolder::Music), home() + "/Tunes") << "a relative variable is ignored";
    EXPECT_EQ(userFolder(UserFolder::Documents), home() + "/Documents") << "a relative line is ignored";
    EXPECT_EQ(userFolder(UserFolder::Movies), home() + "/Films");
    EXPECT_TRUE(isPrivateFolder(home() + "/Tunes"));
}

TEST_F(UserFolders, AFolderThatCannotBeMadeIsEmpty)
{
    // The name is taken by a regular file, so no folder can be made there; the caller gets an
    // empty text and not an unusable path.
    std::ofstream(home() + "/Music") << "a file in the way";
    EXPECT_EQ(userFolder(UserFolder::Music), "");
}
