/*
 * Carries out file and folder work on disk through the Platform calls, using UTF-8 path texts
 * taken from path objects. Most operations first build a PathRoute, which separates paths inside
 * archives from native ones; the existence checks and the size query pass archive paths to the
 * archive's own file system, and copying goes to copyWithArchive. Failures come back as false, 0
 * or an empty pointer. Successful deletions, renames and folder creations post a notice with
 * notifyChange. Moving builds on copying and deleting, and the two folder operations call
 * themselves.
 */
#include "files/filesystem/FNFileSystem.h"

#include "files/detail/PathRoute.h"
#include "files/paths/FNPath.h"

#include "core/text/String.h"
#include "platform/NativeFiles.h"

#include <cerrno>
#include <optional>
#include <vector>

// File and folder operations of the native file system.

namespace {

// A name that stays inside its folder: "release..2.txt" is one, ".." is not.
bool isAcceptableNewName(const ConstString& name)
{
    // A slash would turn the rename into a move to another folder, and a NUL would cut the text
    // short once it is passed on as a C string. findNext gives a negative index when the character
    // is absent.
    return !name.isEmpty() && name.compare(ConstString(u".")) != 0 && name.compare(ConstString(u"..")) != 0
        && name.findNext(0, u'/') < 0 && name.findNext(0, u'\0') < 0;
}

using Files::detail::PathRoute;
using Platform::ItemStatus;
using Platform::Links;

// Works on a copy, so the given path keeps its place; empty when ascend finds nothing above.
IPtr<FNPath> parentOf(const FNPath& path)
{
    auto parent = makeObject<FNPath>(path);
    return parent->ascend() ? parent : nullptr;
}

} // namespace

bool FNFileSystem::deleteFile(FPath* path)
{
    const PathRoute route(path);
    const std::string posix = route.posix();
    if (posix.empty() || !Platform::removeFile(posix.c_str()))
        return false;
    // The native path is reported rather than the caller's, since notifyChange drops a path that
    // is not an FNPath.
    notifyChange(FileSystemChange::Kind::Deleted, route.native().get(), nullptr);
    return true;
}

bool FNFileSystem::fileExists(FPath* path)
{
    const PathRoute route(path);
    if (route.isArchive())
        return route.isMountedArchive() && route.innerPath()->isFile()
            && route.archiveSystem()->fileExists(route.innerPath());
    const std::string posix = route.posix();
    // Existence here means that the item opens for reading, so one the caller may not read counts
    // as absent.
    return !posix.empty() && Platform::canOpenForReading(posix.c_str());
}

bool FNFileSystem::folderExists(FPath* path)
{
    const PathRoute route(path);
    if (route.isArchive())
        return route.isMountedArchive() && route.innerPath()->isFolder()
            && route.archiveSystem()->fileExists(route.innerPath());
    const std::string posix = route.posix();
    const std::optional<ItemStatus> status
        = posix.empty() ? std::nullopt : Platform::examineItem(posix.c_str(), Links::Follow);
    if (!status || status->kind != ItemStatus::Kind::Folder)
        return false;
    // Success also changes the caller's path: it is marked as a folder from here on. copyFile and
    // createFolder pass their paths through this check, so theirs can change too.
    path->setKind(FPath::kFolder);
    return true;
}

bool FNFileSystem::renameFile(FPath* path, const char16_t* newName)
{
    // Kept in a counted pointer because the PathRoute is a temporary that ends with this
    // statement.
    const IPtr<FNPath> native = PathRoute(path).native();
    if (!native || !newName || !isAcceptableNewName(ConstString(newName)))
        return false;
    // The old location is copied before setName, as the notice needs both places and native itself
    // is about to change.
    auto oldLocation = makeObject<FNPath>(*native);
    String oldName(native->getName());
    const std::string from = native->getPosixText();
    native->setName(newName);
    const std::string to = native->getPosixText();
    if (from.empty() || to.empty() || Platform::renameWithoutReplacing(from.c_str(), to.c_str()) != 0) {
        // native may be the caller's own object, so a failed rename must put the old name back.
        native->setName(oldName.text16());
        return false;
    }
    if (native.get() != path)
        path->setName(newName);
    notifyChange(FileSystemChange::Kind::Renamed, native.get(), oldLocation.get());
    return true;
}

bool FNFileSystem::moveFile(FPath* source, FPath* destination, bool updateSource)
{
    // The type checks come first because the casts below rely on them. An existing destination is
    // refused, never replaced.
    if (!source || !destination || !source->isTypeOf(FNPath::kClassName) || !destination->isTypeOf(FNPath::kClassName)
        || fileExists(destination) || !fileExists(source))
        return false;
    auto& from = static_cast<FNPath&>(*source);
    const std::string fromText = from.getPosixText();
    const std::string toText = static_cast<FNPath&>(*destination).getPosixText();
    if (fromText.empty() || toText.empty())
        return false;
    const int error = Platform::renameWithoutReplacing(fromText.c_str(), toText.c_str());
    // EXDEV means that the two places lie on different file systems, where a rename cannot work,
    // so the file is copied and the source deleted afterwards. deleteFile posts its own Deleted
    // notice, which is why the explicit notices belong to the plain rename alone.
    if (error == EXDEV) {
        if (!copyFile(source, destination, nullptr, nullptr) || !deleteFile(source))
            return false;
    } else if (error != 0) {
        return false;
    } else {
        notifyChange(FileSystemChange::Kind::Deleted, source, nullptr);
        notifyChange(FileSystemChange::Kind::Created, destination, nullptr);
    }
    // Must follow the notices: notifyChange clones the path when called, so updating the source
    // earlier would report the new place as the deleted one.
    if (updateSource) {
        // The destination's own texts: its name is one name, whatever bytes it holds.
        from.setFolder(String(destination->getFolder()).text16());
        from.setName(String(destination->getName()).text16());
    }
    return true;
}

IPtr<FPath> FNFileSystem::copyFile(FPath* source, FPath* destination, ProgressHook* hook, std::int32_t*)
{
    // Archive paths leave here, before the FNPath checks that would otherwise reject them.
    if (PathRoute(source).isArchive() || PathRoute(destination).isArchive())
        return copyWithArchive(source, destination, hook);
    if (!source || !destination || !source->isTypeOf(FNPath::kClassName) || !destination->isTypeOf(FNPath::kClassName)
        || source->isFolder() || folderExists(source))
        return {};
    IPtr<FPath> target(destination);
    // An existing folder as destination means "copy into it": /a/x.txt copied to the folder /b is
    // written to /b/x.txt.
    if (folderExists(destination)) {
        target = makeObject<FNPath>(String(source->getName()).text16(), *destination, FPath::kFile);
    } else if (destination->isFolder()) {
        // The path claims to be a folder but none is there; it is not created on the way.
        return {};
    }
    return copyFileBetween(*this, *source, *this, *target, hook, false, nullptr);
}

// Creates missing parents first. For the folder /a/b/c with only /a present, the calls climb to
// /a, find it, then make /a/b and /a/b/c, with a Created notice for each. Folders already made
// stay if a later step fails.
bool FNFileSystem::createFolder(FPath* path)
{
    const IPtr<FNPath> native = PathRoute(path).native();
    if (!native || native->getFolder().isEmpty())
        return false;
    // For a file path only the folder that holds it is created, not the file.
    if (native->isFile()) {
        IPtr<FNPath> parent = parentOf(*native);
        return parent && createFolder(parent.get());
    }
    if (folderExists(native.get()))
        return true;
    // Ends the climb: a root that does not exist cannot be made.
    if (native->isRoot())
        return false;
    IPtr<FNPath> parent = parentOf(*native);
    if (!parent || !createFolder(parent.get()))
        return false;
    const std::string posix = native->getPosixText();
    if (posix.empty() || !Platform::makeFolder(posix.c_str()))
        return false;
    native->setKind(FPath::kFolder);
    notifyChange(FileSystemChange::Kind::Created, native.get(), nullptr);
    return true;
}

bool FNFileSystem::setCurrentFolder(FPath* path)
{
    if (!path || !path->isTypeOf(FNPath::kClassName))
        return false;
    const std::string posix = static_cast<FNPath*>(path)->getPosixText();
    return !posix.empty() && Platform::changeCurrentFolder(posix.c_str());
}

bool FNFileSystem::deleteFolder(FPath* path, bool recursive)
{
    const PathRoute route(path);
    const IPtr<FNPath>& native = route.native();
    const std::string posix = route.posix();
    if (posix.empty())
        return false;
    std::vector<std::string> names;
    // The names are collected before anything is deleted, so removals do not disturb the listing.
    // If listing fails, the outcome rests on removeFolder alone.
    if (recursive && Platform::listFolder(posix.c_str(), names)) {
        for (const std::string& name : names) {
            // The entry is one name below this folder, never a path text parsed again.
            String childName;
            if (!childName.fromUtf8(name.c_str()))
                return false;
            auto entry = adopt(new FNPath(*native));
            // Marked as a folder before descend, so that the child is placed below it whatever
            // kind native had; the real kind is set once the item has been examined.
            entry->setKind(FPath::kFolder);
            entry->descend(childName.text16(), FPath::kFile);
            // A link is removed as itself, never followed into its target.
            const std::string child = entry->getPosixText();
            const std::optional<ItemStatus> status
                = child.empty() ? std::nullopt : Platform::examineItem(child.c_str(), Links::Examine);
            const bool isFolder = status && status->kind == ItemStatus::Kind::Folder;
            entry->setKind(isFolder ? FPath::kFolder : FPath::kFile);
            // The first failure stops the work, and entries deleted before it stay deleted.
            if (!(isFolder ? deleteFolder(entry.get(), true) : deleteFile(entry.get())))
                return false;
        }
    }
    return Platform::removeFolder(posix.c_str());
}

std::int64_t FNFileSystem::getFileSize(FPath* path)
{
    const PathRoute route(path);
    if (route.isArchive())
        return route.isMountedArchive() ? route.archiveSystem()->getFileSize(route.innerPath()) : 0;
    const std::string posix = route.posix();
    const std::optional<ItemStatus> status
        = posix.empty() ? std::nullopt : Platform::examineItem(posix.c_str(), Links::Follow);
    // 0 stands for an empty file as well as for one that could not be examined.
    return status ? status->sizeBytes : 0;
}

bool FNFileSystem::makeValidName(String& name, char16_t replacement, bool trim)
{
    return FNPath::cleanName(name, replacement, trim);
}

bool FNFileSystem::makeValidFolderText(String& folder, char16_t replacement)
{
    return FNPath::cleanFolderText(folder, replacement);
}

bool FNFileSystem::isWritable(FPath* path)
{
    const std::string posix = PathRoute(path).posix();
    const std::optional<ItemStatus> status
        = posix.empty() ? std::nullopt : Platform::examineItem(posix.c_str(), Links::Follow);
    return status && Platform::isWritableByCaller(*status);
}

bool FNFileSystem::setWritable(FPath* path, bool writable)
{
    const std::string posix = PathRoute(path).posix();
    return !posix.empty() && Platform::setOwnerWritable(posix.c_str(), writable);
}

bool FNFileSystem::updatePathKind(FPath& path)
{
    // A kind of zero or above is already decided and is kept without looking at the disk.
    if (path.getKind() >= 0)
        return true;
    const IPtr<FNPath> native = PathRoute(&path).native();
    const std::optional<std::int16_t> kind = native ? native->findKindOnDisk() : std::nullopt;
    if (!kind)
        return false;
    path.setKind(*kind);
    return true;
}

// Judged by the folder text alone, without touching the disk; an empty folder text is not
// absolute.
bool FNFileSystem::isAbsolute(const FPath& path) const
{
    const String& folder = path.getFolder();
    return folder.isCharAt(0, u'/') || (!folder.isEmpty() && Files::detail::ArchiveRoute::isArchiveText(folder));
}

bool FNFileSystem::isRootText(const ConstString& text) const
{
    const String copy(text);
    if (Files::detail::ArchiveRoute::isArchiveText(copy))
        return Files::detail::ArchiveRoute::isArchiveRootText(copy);
    // Only the single character "/" is a native root; "//" has length 2 and is not.
    return text.length() == 1 && text.isCharAt(0, u'/');
}

bool FNFileSystem::isRootText(const char16_t* text) const
{
    return text && isRootText(ConstString(text));
}
