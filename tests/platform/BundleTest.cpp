/*
 * Checks what a bundle tells about itself from its path and files: the folder that belongs to a
 * binary, the localisations and the version. The path cases need no files, while the others build
 * a small X.bundle in a temporary folder and read it through Bundle.
 */
#include "platform/Bundle.h"
#include "platform/BundleLayout.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Platform;

TEST(Bundle, FolderOfABundleBinaryIsThreeLevelsUp)
{
    struct Case {
        const char *executable, *folder;
    };
    // The file name and two folders are taken off, and doubled slashes count as one. An absolute
    // path that is too short ends at the root, while a relative or empty one gives an empty
    // result.
    const Case cases[] = {
        { "/A/B/X.bundle/Contents/Linux/X.so", "/A/B/X.bundle" },
        { "/A/X.bundle//Contents/Linux//X.so", "/A/X.bundle" },
        { "/Contents/Linux/X.so", "/" },
        { "/X.so", "/" },
        { "relative/Contents/Linux/X.so", "" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(bundleFolderOfExecutable(c.executable), c.folder) << c.executable;
    // The inverse of the layout's binary path.
    EXPECT_EQ(bundleFolderOfExecutable(bundleExecutablePath("/opt/Y.bundle")), "/opt/Y.bundle");
}

TEST(Bundle, LocalizationsAreTheLprojFolders)
{
    TestSupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const auto resources = folder.path() / "X.bundle" / "Contents" / "Resources";
    for (const char* name : { "German.lproj", "de.lproj", "zh_CN.lproj", "images" })
        std::filesystem::create_directories(resources / name);
    // Has the right ending but is no folder, while images is a folder without the ending; neither
    // may be listed.
    std::ofstream(resources / "fake.lproj") << "a file, not a localisation";
    std::ofstream(resources / "notes.txt") << "x";

    // The trailing slash is added on purpose: getFolder must give the path without it.
    const Bundle bundle((folder.path() / "X.bundle").string() + "/");
    EXPECT_EQ(bundle.getFolder(), (folder.path() / "X.bundle").string());
    // The comparison includes the order, which is by character code: the capital G (71) comes
    // before d (100).
    EXPECT_EQ(bundle.copyLocalizations(), (std::vector<std::string> { "German", "de", "zh_CN" }));
    EXPECT_TRUE(Bundle(folder.path().string()).copyLocalizations().empty());
    EXPECT_TRUE(Bundle("/no/such/folder").copyLocalizations().empty());
}

TEST(Bundle, VersionIsTheBundleVersionLineOfTheInformationFile)
{
    TestSupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    struct Case {
        const char* content;
        const char* version;
    };
    // The carriage return of a \r\n line end is not part of the version. An empty value and a
    // missing line give the same empty result.
    const Case cases[] = {
        { "Name=X\nBundleVersion=1.2.3\n", "1.2.3" },
        { "BundleVersion=2.0\r\nOther=1\r\n", "2.0" },
        { "BundleVersion=\n", "" },
        { "Name=X\n", "" },
        { "", "" },
    };
    const auto contents = folder.path() / "X.bundle" / "Contents";
    std::filesystem::create_directories(contents);
    for (const Case& c : cases) {
        // The temporary stream closes at the end of the statement, so the content is on file
        // before the bundle reads it.
        std::ofstream(contents / "Info.txt", std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_EQ(Bundle((folder.path() / "X.bundle").string()).copyVersion(), c.version) << c.content;
    }
    // The version line takes 16 bytes, so the file is 16 bytes over the limit. As that line is
    // valid and comes first, an empty version shows that the file is refused whole, not read up to
    // the limit.
    std::ofstream(contents / "Info.txt", std::ios::binary | std::ios::trunc) << "BundleVersion=9\n"
                                                                             << std::string(Bundle::kMaxInfoBytes, '#');
    EXPECT_EQ(Bundle((folder.path() / "X.bundle").string()).copyVersion(), "") << "an oversized file is not read";
    EXPECT_EQ(Bundle("/no/such/folder").copyVersion(), "");
}
