/*
 * Follows the well-known folders through one process-wide sequence: asked before the product
 * information is set, then after it, then for the bundle. The order of the steps matters, since
 * the folders are settled once.
 */
#include "files/environment/ApplicationEnvironment.h"
#include "files/environment/OwnBundle.h"
#include "files/paths/FNPath.h"

#include "tests/support/EnvironmentScope.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

// The process's environment: its folders are found once, when the product information is first
// set, so everything is checked in one test.
TEST(WellKnownFolders, PreferencesAndBundleFoldersComeFromTheApplicationEnvironment)
{
    TestSupport::TemporaryFolder config;
    TestSupport::TemporaryFolder data;
    ASSERT_FALSE(config.path().empty());
    // Both variables must be in place before setProductInfo, which is when the folders are found.
    TestSupport::EnvironmentScope configHome("XDG_CONFIG_HOME", config.path().c_str());
    TestSupport::EnvironmentScope dataHome("XDG_DATA_HOME", data.path().c_str());

    FNPath early(u"x.prefs", FNPath::WellKnownFolder::Preferences, FPath::kFile, nullptr, false);
    EXPECT_EQ(early.getPosixText(), "x.prefs") << "no folder yet, never the root";

    ApplicationEnvironment::instance().setProductInfo(ProductInfo("Remote", "1.0", "", "Tressvale"), "Remote App");
    // The preferences path is built from the config folder, the application name "Remote App", the
    // given "sub" and the file name; the last argument asks for the missing folders to be created.
    FNPath preferences(u"x.prefs", FNPath::WellKnownFolder::Preferences, FPath::kFile, u"sub", true);
    EXPECT_EQ(preferences.getPosixText(), config.path().string() + "/Remote App/sub/x.prefs");
    EXPECT_TRUE(std::filesystem::is_directory(config.path() / "Remote App" / "sub"));

    const auto bundle = getOwnBundle();
    ASSERT_TRUE(bundle);
    FNPath contents(u"Info.plist", FNPath::WellKnownFolder::BundleContents, FPath::kFile, nullptr, false);
    EXPECT_EQ(contents.getPosixText(), bundle->getFolder() + "/Contents/Info.plist");
}
