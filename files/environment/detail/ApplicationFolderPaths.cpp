/*
 * Works out folder paths from byte texts and names, without creating a folder itself. The bundle
 * folder gives the module name and the contents folder; the other two folders are a parent with a
 * name inside it. Inputs that are empty leave the matching paths as they were passed in.
 */
#include "files/environment/detail/ApplicationFolderPaths.h"

#include "files/environment/detail/SystemText.h"
#include "files/filesystem/FNFileSystem.h"

#include <string>

namespace Files::detail::ApplicationFolderPaths {

namespace {

// The folder text read as a folder, then the name inside it; stays empty for an empty folder, and
// for a name that would not stay inside it.
void setFolderWithin(FNPath& path, std::string_view folder, String name)
{
    // "." would name the parent folder itself and ".." the one above it, so neither may be used as
    // a name.
    if (folder.empty() || name.isEmpty() || name.compare(ConstString(u".")) == 0
        || name.compare(ConstString(u"..")) == 0)
        return;
    path.setFullPath(Files::detail::textFromSystemBytes(folder).text16(), FPath::kFolder);
    path.descend(name.text16(), FPath::kFolder);
}

} // namespace

void compute(ApplicationFolders& folders, const String& applicationName, std::string_view bundleFolder,
    std::string_view preferencesFolder, std::string_view supportFolder, const String& makerName)
{
    folders.applicationName = applicationName;
    // A trailing "/" would leave nothing after the last slash for the module name; the size check
    // keeps the root "/" whole.
    while (bundleFolder.size() > 1 && bundleFolder.back() == '/')
        bundleFolder.remove_suffix(1);
    if (!bundleFolder.empty()) {
        // For "/opt/Foo.bundle" the last slash is at 4, so the name is "Foo.bundle"; without a
        // slash, npos + 1 is 0 and the whole text is taken.
        folders.moduleName.setFullPath(
            Files::detail::textFromSystemBytes(bundleFolder.substr(bundleFolder.rfind('/') + 1)).text16(),
            FPath::kFolder);
        folders.bundleContents.setFullPath(Files::detail::textFromSystemBytes(bundleFolder).text16(), FPath::kFolder);
        folders.bundleContents.descend(u"Contents", FPath::kFolder);
    }
    // Cleaned in a copy, so applicationName keeps the text as given.
    String validName(applicationName);
    static_cast<void>(nativeFileSystem().makeValidName(validName, 0, true));
    setFolderWithin(folders.applicationPreferences, preferencesFolder, validName);
    // Without a maker name the support folder itself is used, with no folder inside it.
    if (makerName.isEmpty()) {
        if (!supportFolder.empty())
            folders.applicationSupport.setFullPath(
                Files::detail::textFromSystemBytes(supportFolder).text16(), FPath::kFolder);
    } else {
        setFolderWithin(folders.applicationSupport, supportFolder, makerName);
    }
}

} // namespace Files::detail::ApplicationFolderPaths
