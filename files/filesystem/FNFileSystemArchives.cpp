#include "files/filesystem/FNFileSystem.h"

#include "files/detail/PathRoute.h"

// The native file system's answers for paths inside mounted archives.

namespace {

// One side of a copy: the file system that serves the path and the path it understands.
struct CopySide {
    IPtr<FFileSystem> fileSystem;
    IPtr<FPath> path;

    explicit operator bool() const { return fileSystem && path; }
};

// The archive's file system and inner path, or this file system and the path when it is native.
CopySide copySide(FNFileSystem& native, FPath* path)
{
    const Files::detail::PathRoute route(path);
    if (route.isArchive())
        return { IPtr<FFileSystem>(route.archiveSystem()), IPtr<FPath>(route.innerPath()) };
    if (!route.native())
        return {};
    return { IPtr<FFileSystem>(&native), IPtr<FPath>(path) };
}

} // namespace

IPtr<FPath> FNFileSystem::copyWithArchive(FPath* source, FPath* destination, ProgressHook* hook)
{
    const CopySide from = copySide(*this, source);
    const CopySide to = from ? copySide(*this, destination) : CopySide {};
    if (!to)
        return {};
    if (!copyFileBetween(*from.fileSystem, *from.path, *to.fileSystem, *to.path, hook, false, nullptr))
        return {};
    return IPtr<FPath>(destination);
}

bool FNFileSystem::isRemovable(FPath* path)
{
    const Files::detail::PathRoute route(path);
    return route.isMountedArchive() && route.archiveSystem()->isRemovable(route.innerPath());
}
