#include "files/filesystem/FNFileSystem.h"

#include "files/archives/FArchiveManager.h"
#include "files/detail/ArchiveTarget.h"
#include "files/paths/FNPath.h"

#include "core/text/String.h"
#include "platform/NativeFiles.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// File and folder operations of the native file system.

namespace {

constexpr std::int32_t kLongestName = 1024;

// A name that stays inside its folder.
bool isAcceptableNewName(const ConstString& name)
{
    return !name.isEmpty() && name.compare(ConstString(u".")) != 0 && name.findNext(0, u'/') < 0
        && name.findNext(0, ConstString(u"..")) < 0 && name.findNext(0, u'\0') < 0;
}

IPtr<FNPath> parentOf(const FNPath& path)
{
    auto parent = makeObject<FNPath>(path);
    return parent->ascend() ? parent : nullptr;
}

bool sameItem(const std::string& first, const std::string& second)
{
    struct stat a { };
    struct stat b { };
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

} // namespace

bool FNFileSystem::deleteFile(FPath* path)
{
    IPtr<FNPath> native = toNativePath(path);
    const std::string posix = native ? native->getPosixText() : std::string();
    if (posix.empty() || ::unlink(posix.c_str()) != 0)
        return false;
    notifyChange(FileSystemChange::Kind::Deleted, native.get(), nullptr);
    return true;
}

bool FNFileSystem::fileExists(FPath* path)
{
    if (FArchiveManager::isArchiveUrl(path)) {
        Files::detail::ArchiveTarget archive = Files::detail::findArchiveTarget(path);
        return archive && archive.innerPath->isFile() && archive.fileSystem->fileExists(archive.innerPath.get());
    }
    IPtr<FNPath> native = toNativePath(path);
    const std::string posix = native ? native->getPosixText() : std::string();
    if (posix.empty())
        return false;
    std::FILE* file = std::fopen(posix.c_str(), "re");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

bool FNFileSystem::folderExists(FPath* path)
{
    if (FArchiveManager::isArchiveUrl(path)) {
        Files::detail::ArchiveTarget archive = Files::detail::findArchiveTarget(path);
        return archive && archive.innerPath->isFolder() && archive.fileSystem->fileExists(archive.innerPath.get());
    }
    IPtr<FNPath> native = toNativePath(path);
    const std::string posix = native ? native->getPosixText() : std::string();
    struct stat info { };
    if (posix.empty() || ::stat(posix.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    path->setKind(FPath::kFolder);
    return true;
}

bool FNFileSystem::renameFile(FPath* path, const char16_t* newName)
{
    IPtr<FNPath> native = toNativePath(path);
    if (!native || !newName || !isAcceptableNewName(ConstString(newName)))
        return false;
    auto oldLocation = makeObject<FNPath>(*native);
    String oldName(native->getName());
    const std::string from = native->getPosixText();
    native->setName(newName);
    const std::string to = native->getPosixText();
    if (from.empty() || to.empty() || Platform::renameWithoutReplacing(from.c_str(), to.c_str()) != 0) {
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
    if (!source || !destination || !source->isTypeOf(FNPath::kClassName) || !destination->isTypeOf(FNPath::kClassName)
        || fileExists(destination) || !fileExists(source))
        return false;
    auto& from = static_cast<FNPath&>(*source);
    const std::string fromText = from.getPosixText();
    const std::string toText = static_cast<FNPath&>(*destination).getPosixText();
    if (fromText.empty() || toText.empty())
        return false;
    const int error = Platform::renameWithoutReplacing(fromText.c_str(), toText.c_str());
    if (error == EXDEV) {
        if (!copyFile(source, destination, nullptr, nullptr) || !deleteFile(source))
            return false;
    } else if (error != 0) {
        return false;
    } else {
        notifyChange(FileSystemChange::Kind::Deleted, source, nullptr);
        notifyChange(FileSystemChange::Kind::Created, destination, nullptr);
    }
    if (updateSource)
        from.setPosixPath(toText.c_str());
    return true;
}

IPtr<FPath> FNFileSystem::copyFile(FPath* source, FPath* destination, ProgressHook* hook, std::int32_t*)
{
    if (FArchiveManager::isArchiveUrl(source) || FArchiveManager::isArchiveUrl(destination))
        return copyWithArchive(source, destination, hook);
    if (!source || !destination || !source->isTypeOf(FNPath::kClassName) || !destination->isTypeOf(FNPath::kClassName)
        || source->isFolder() || folderExists(source))
        return {};
    IPtr<FPath> target(destination);
    if (folderExists(destination)) {
        target = makeObject<FNPath>(String(source->getName()).text16(), *destination, FPath::kFile);
    } else if (destination->isFolder()) {
        return {};
    }
    const std::string fromText = static_cast<FNPath&>(*source).getPosixText();
    if (sameItem(fromText, static_cast<FNPath&>(*target).getPosixText()))
        return {};
    return copyFileBetween(*this, *source, *this, *target, hook, false, nullptr);
}

bool FNFileSystem::createFolder(FPath* path)
{
    IPtr<FNPath> native = toNativePath(path);
    if (!native || native->getFolder().isEmpty())
        return false;
    if (native->isFile()) {
        IPtr<FNPath> parent = parentOf(*native);
        return parent && createFolder(parent.get());
    }
    if (folderExists(native.get()))
        return true;
    if (native->isRoot())
        return false;
    IPtr<FNPath> parent = parentOf(*native);
    if (!parent || !createFolder(parent.get()))
        return false;
    const std::string posix = native->getPosixText();
    if (posix.empty() || ::mkdir(posix.c_str(), 0777) != 0)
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
    return !posix.empty() && ::chdir(posix.c_str()) == 0;
}

bool FNFileSystem::deleteFolder(FPath* path, bool recursive)
{
    IPtr<FNPath> native = toNativePath(path);
    const std::string posix = native ? native->getPosixText() : std::string();
    if (posix.empty())
        return false;
    std::vector<std::string> names;
    if (recursive && Platform::listFolder(posix.c_str(), names)) {
        for (const std::string& name : names) {
            const std::string child = posix + "/" + name;
            auto entry = makeObject<FNPath>(FPath::kFile);
            entry->setPosixPath(child.c_str());
            // lstat: a link is removed as itself, never followed into its target.
            struct stat info { };
            const bool isFolder = ::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            entry->setKind(isFolder ? FPath::kFolder : FPath::kFile);
            if (!(isFolder ? deleteFolder(entry.get(), true) : deleteFile(entry.get())))
                return false;
        }
    }
    return ::rmdir(posix.c_str()) == 0;
}

std::int64_t FNFileSystem::getFileSize(FPath* path)
{
    if (FArchiveManager::isArchiveUrl(path)) {
        Files::detail::ArchiveTarget archive = Files::detail::findArchiveTarget(path);
        return archive ? archive.fileSystem->getFileSize(archive.innerPath.get()) : 0;
    }
    IPtr<FNPath> native = toNativePath(path);
    const std::string posix = native ? native->getPosixText() : std::string();
    struct stat info { };
    return !posix.empty() && ::stat(posix.c_str(), &info) == 0 ? std::int64_t(info.st_size) : 0;
}

bool FNFileSystem::makeValidName(String& name, char16_t replacement, bool trim)
{
    const String before(name);
    if (trim)
        static_cast<void>(name.trim(CharacterClass::WhiteSpace));
    if (name.length() > kLongestName)
        name.remove(kLongestName);
    static_cast<void>(name.convertTo16Bit()); // widening cannot lose characters
    static_cast<void>(name.replaceChars(u"/*?", replacement ? replacement : u'_'));
    return name.compare(before) != 0;
}

bool FNFileSystem::makeValidFolderText(String& folder, char16_t replacement)
{
    const String before(folder);
    static_cast<void>(folder.convertTo16Bit()); // widening cannot lose characters
    if (replacement) {
        static_cast<void>(folder.replaceChars(u"?*", replacement));
    } else {
        static_cast<void>(folder.replaceChars(u"*", u'x'));
        static_cast<void>(folder.replaceChars(u"?", u'S'));
    }
    return folder.compare(before) != 0;
}

bool FNFileSystem::isWritable(FPath* path)
{
    IPtr<FNPath> native = toNativePath(path);
    const std::string posix = native ? native->getPosixText() : std::string();
    struct stat info { };
    if (posix.empty() || ::stat(posix.c_str(), &info) != 0)
        return false;
    if (info.st_mode & S_IWOTH)
        return true;
    if ((info.st_mode & S_IWGRP) && ::getgid() == info.st_gid)
        return true;
    return (info.st_mode & S_IWUSR) && ::getuid() == info.st_uid;
}

bool FNFileSystem::setWritable(FPath* path, bool writable)
{
    IPtr<FNPath> native = toNativePath(path);
    const std::string posix = native ? native->getPosixText() : std::string();
    struct stat info { };
    if (posix.empty() || ::stat(posix.c_str(), &info) != 0)
        return false;
    const mode_t mode = writable ? (info.st_mode | S_IWUSR) : (info.st_mode & ~mode_t(S_IWUSR));
    return ::chmod(posix.c_str(), mode & 07777) == 0;
}

bool FNFileSystem::updatePathKind(FPath& path)
{
    if (path.getKind() >= 0)
        return true;
    IPtr<FNPath> native = toNativePath(&path);
    const std::string posix = native ? native->getPosixText() : std::string();
    if (posix.empty())
        return false;
    struct stat info { };
    struct stat linkInfo { };
    const bool found = ::stat(posix.c_str(), &info) == 0;
    const bool isLink = ::lstat(posix.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode);
    if (isLink) {
        path.setKind(FPath::kLink);
        return true;
    }
    if (!found || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)))
        return false;
    path.setKind(S_ISDIR(info.st_mode) ? FPath::kFolder : FPath::kFile);
    return true;
}

bool FNFileSystem::isAbsolute(const FPath& path) const
{
    return path.getFolder().isCharAt(0, u'/');
}

bool FNFileSystem::isRootText(const ConstString& text) const
{
    return text.length() == 1 && text.isCharAt(0, u'/');
}
