#include "files/paths/FNPath.h"

#include "files/environment/ApplicationEnvironment.h"
#include "files/filesystem/FNFileSystem.h"
#include "files/paths/SpecialFolders.h"

// The well-known folders of a native path come from the application environment and are made on
// the disk when asked: the path layer itself knows neither.

FNPath::FNPath(const char16_t* name, WellKnownFolder folder, std::int16_t kind, const char16_t* subfolder, bool create)
    : FPath(name, u"", kind)
{
    // The folder text is set even when the folder is missing.
    static_cast<void>(setWellKnownFolder(folder, subfolder, create));
}

bool FNPath::setWellKnownFolder(WellKnownFolder which, const char16_t* subfolder, bool create)
{
    FNPath base(kFolder);
    const ApplicationFolders& applicationFolders = ApplicationEnvironment::instance().getFolders();
    if (which == WellKnownFolder::TemporaryItems)
        base.assign(SpecialFolders::getTemporaryItemsFolder());
    else if (which == WellKnownFolder::Preferences)
        base.assign(applicationFolders.applicationPreferences);
    else if (which == WellKnownFolder::BundleContents)
        base.assign(applicationFolders.bundleContents);
    String full;
    base.getFullPath(full);
    // No such folder here: no folder text, rather than the root in its place.
    if (full.isEmpty()) {
        folderField().assign(u"");
        return false;
    }
    folderField() = full;
    folderField().append(u'/');
    base.setKind(kFolder);
    if (!nativeFileSystem().folderExists(&base) && !(create && nativeFileSystem().createFolder(&base)))
        return false;
    if (!subfolder || !*subfolder)
        return true;
    folderField().append(subfolder).append(u'/');
    FNPath sub(subfolder, base, kFolder);
    return nativeFileSystem().folderExists(&sub) || (create && nativeFileSystem().createFolder(&sub));
}
