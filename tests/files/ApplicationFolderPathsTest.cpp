/*
 * Checks how compute builds folder paths from an application name, a bundle path, a support folder
 * and a maker name. Folder paths come out with a closing slash, and an empty input folder gives an
 * empty result.
 */
#include "files/detail/ApplicationFolderPaths.h"

#include "tests/core/StringContents.h"

#include <gtest/gtest.h>

#include <string>

TEST(ApplicationFolderPaths, FoldersStartFromTheBundleAndTheSupportFolder)
{
    // The support folder already ends with a slash, and the maker is joined to it without a second
    // one.
    const ApplicationFolders folders
        = ApplicationFolderPaths::compute("Remote", "/A/B/X.bundle", "/s/share/", "Tressvale");
    EXPECT_EQ(TestSupport::utf8Of(folders.applicationName), "Remote");
    EXPECT_EQ(TestSupport::utf8Of(folders.moduleName), "X.bundle");
    EXPECT_EQ(TestSupport::utf8Of(folders.bundleContents), "/A/B/X.bundle/Contents/");
    EXPECT_EQ(TestSupport::utf8Of(folders.applicationSupport), "/s/share/Tressvale/");
    EXPECT_EQ(TestSupport::utf8Of(folders.applicationPreferences), "");
}

TEST(ApplicationFolderPaths, MissingFoldersStayEmpty)
{
    const ApplicationFolders folders = ApplicationFolderPaths::compute("Remote", "", "", "Tressvale");
    EXPECT_TRUE(folders.moduleName.isEmpty());
    EXPECT_TRUE(folders.bundleContents.isEmpty());
    EXPECT_TRUE(folders.applicationSupport.isEmpty());
    // A bundle path of a lone slash still counts as given, unlike the empty one above.
    const ApplicationFolders root = ApplicationFolderPaths::compute("Remote", "/", "/s/", "");
    EXPECT_EQ(TestSupport::utf8Of(root.bundleContents), "/Contents/");
    EXPECT_EQ(TestSupport::utf8Of(root.applicationSupport), "/s/"); // no maker: the support folder itself
}

TEST(ApplicationFolderPaths, NamesAreReadAsUtf8)
{
    // The closing slash of the bundle path must not make the module name empty.
    const ApplicationFolders folders
        = ApplicationFolderPaths::compute("Remote", "/A/Caf\xC3\xA9.bundle/", "/s/", String(u"M\u00FCller"));
    EXPECT_EQ(TestSupport::utf8Of(folders.moduleName), "Caf\xC3\xA9.bundle");
    EXPECT_EQ(TestSupport::utf8Of(folders.bundleContents), "/A/Caf\xC3\xA9.bundle/Contents/");
    EXPECT_EQ(TestSupport::utf8Of(folders.applicationSupport), "/s/M\xC3\xBCller/");
}
