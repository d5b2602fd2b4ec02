/*
 * Computes application folders from plain strings and compares the resulting paths, so no real
 * bundle or user folder is needed. The inputs are an application name, the bundle, preferences and
 * support folders, and a maker name. The application name goes below the preferences folder and
 * the maker below the support folder. A missing base folder leaves its result empty.
 */
#include "files/environment/detail/ApplicationFolderPaths.h"

#include "tests/core/StringContents.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Expected {
    const char* moduleName;
    const char* bundleContents;
    const char* preferences;
    const char* support;
};

// Compares the four paths as POSIX text and also requires each to be marked as a folder, even when
// it is empty.
void expectFolders(const ApplicationFolders& folders, const Expected& expected)
{
    EXPECT_EQ(folders.moduleName.getPosixText(), expected.moduleName);
    EXPECT_EQ(folders.bundleContents.getPosixText(), expected.bundleContents);
    EXPECT_EQ(folders.applicationPreferences.getPosixText(), expected.preferences);
    EXPECT_EQ(folders.applicationSupport.getPosixText(), expected.support);
    for (const FNPath* folder :
        { &folders.moduleName, &folders.bundleContents, &folders.applicationPreferences, &folders.applicationSupport })
        EXPECT_TRUE(folder->isFolder());
}

} // namespace

TEST(ApplicationFolderPaths, FoldersStartFromTheBundlePreferencesAndSupportFolders)
{
    ApplicationFolders folders;
    Files::detail::ApplicationFolderPaths::compute(
        folders, "Remote", "/A/B/X.bundle", "/p/config/", "/s/share/", "Tressvale");
    EXPECT_EQ(TestSupport::utf8Of(folders.applicationName), "Remote");
    expectFolders(folders, { "X.bundle", "/A/B/X.bundle/Contents", "/p/config/Remote", "/s/share/Tressvale" });
    EXPECT_TRUE(folders.moduleName.getFolder().isEmpty()) << "the bundle's name alone";
}

TEST(ApplicationFolderPaths, MissingFoldersStayEmpty)
{
    ApplicationFolders folders;
    Files::detail::ApplicationFolderPaths::compute(folders, "Remote", "", "", "", "Tressvale");
    // The application and maker names were given, yet without a base folder they do not become
    // relative paths on their own.
    expectFolders(folders, { "", "", "", "" });
    ApplicationFolders root;
    Files::detail::ApplicationFolderPaths::compute(root, "Remote", "/", "/p/", "/s/", "");
    // The root already ends in a slash, so joining must not give //Contents.
    EXPECT_EQ(root.bundleContents.getPosixText(), "/Contents");
    EXPECT_EQ(root.applicationSupport.getPosixText(), "/s"); // no maker: the support folder itself
}

TEST(ApplicationFolderPaths, TheApplicationNameIsMadeAValidFolderNameThatStaysInside)
{
    struct Case {
        const char16_t* name;
        const char* preferences;
    };
    // Blanks at the ends are dropped, and the slash, star and question mark each become an
    // underscore, giving My_App__. A name of two dots would climb out of /p and a blank one would
    // name /p itself, so both leave the path empty.
    const Case cases[] = {
        { u"  My/App*?  ", "/p/My_App__" },
        { u"..", "" },
        { u"   ", "" },
    };
    for (const Case& test : cases) {
        ApplicationFolders folders;
        Files::detail::ApplicationFolderPaths::compute(folders, String(test.name), "", "/p/", "", "");
        EXPECT_EQ(folders.applicationPreferences.getPosixText(), test.preferences);
    }
}

TEST(ApplicationFolderPaths, NamesAreReadAsUtf8)
{
    ApplicationFolders folders;
    // The trailing slash on the bundle must not produce an empty module name. The maker comes in
    // as UTF-16 and its u-umlaut leaves as the two UTF-8 bytes C3 BC.
    Files::detail::ApplicationFolderPaths::compute(
        folders, "Remote", "/A/Caf\xC3\xA9.bundle/", "/p/", "/s/", String(u"M\u00FCller"));
    EXPECT_EQ(folders.moduleName.getPosixText(), "Caf\xC3\xA9.bundle");
    EXPECT_EQ(folders.bundleContents.getPosixText(), "/A/Caf\xC3\xA9.bundle/Contents");
    EXPECT_EQ(folders.applicationSupport.getPosixText(), "/s/M\xC3\xBCller");
}
