/*
 * Builds a module's names and folders from its bundle path and the application-support folder by
 * working on the text; a folder whose source is empty stays empty.
 */
#include "files/detail/ApplicationFolderPaths.h"

#include "files/detail/SystemText.h"

#include <string>

namespace ApplicationFolderPaths {

ApplicationFolders compute(const String& applicationName, std::string_view bundleFolder, std::string_view supportFolder,
    const String& makerName)
{
    ApplicationFolders folders;
    folders.applicationName = applicationName;
    // The size test keeps the root folder "/" from being stripped to nothing.
    while (bundleFolder.size() > 1 && bundleFolder.back() == '/')
        bundleFolder.remove_suffix(1);
    if (!bundleFolder.empty()) {
        // Without a slash rfind gives npos, and npos + 1 is 0, so the whole text is the name.
        // "/Apps/My.bundle" gives "My.bundle".
        folders.moduleName = textFromSystemBytes(bundleFolder.substr(bundleFolder.rfind('/') + 1));
        folders.bundleContents = textFromSystemBytes(bundleFolder);
        if (bundleFolder != "/")
            folders.bundleContents.append("/");
        folders.bundleContents.append("Contents/");
    }
    if (!supportFolder.empty()) {
        folders.applicationSupport = textFromSystemBytes(supportFolder);
        if (!makerName.isEmpty())
            folders.applicationSupport.append(makerName).append("/");
    }
    return folders;
}

} // namespace ApplicationFolderPaths
