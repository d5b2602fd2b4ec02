#include "files/filesystem/FNFileSystem.h"

#include "files/archives/FArchiveManager.h"
#include "files/detail/ArchiveTarget.h"

// The native file system's answers for paths inside mounted archives.

namespace {

// One side of a copy: the archive's file system and inner path, or this file system and the
// path when it is native.
Files::detail::ArchiveTarget copySide(FNFileSystem& native, FPath* path)
{
    if (FArchiveManager::isArchiveUrl(path))
        return Files::detail::findArchiveTarget(path);
    if (!FNFileSystem::toNativePath(path))
        return {};
    return { IPtr<FFileSystem>(&native), IPtr<FPath>(path) };
}

} // namespace

IPtr<FPath> FNFileSystem::copyWithArchive(FPath* source, FPath* destination, ProgressHook* hook)
{
    Files::detail::ArchiveTarget from = copySide(*this, source);
    Files::detail::ArchiveTarget to = from ? copySide(*this, destination) : Files::detail::ArchiveTarget {};
    if (!to)
        return {};
    if (!copyFileBetween(*from.fileSystem, *from.innerPath, *to.fileSystem, *to.innerPath, hook, false, nullptr))
        return {};
    return IPtr<FPath>(destination);
}

bool FNFileSystem::getVolumeName(FPath* path, String& name)
{
    return FArchiveManager::isArchiveUrl(path) && FArchiveManager::getVolumeName(path, name);
}

bool FNFileSystem::isRemovable(FPath* path)
{
    if (!FArchiveManager::isArchiveUrl(path))
        return false;
    Files::detail::ArchiveTarget archive = Files::detail::findArchiveTarget(path);
    return archive && archive.fileSystem->isRemovable(archive.innerPath.get());
}
