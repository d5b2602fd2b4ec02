/*
 * Asks the archive manager for the file system behind a path and works out the inner path only
 * when there is one.
 */
#include "files/detail/ArchiveTarget.h"

#include "files/archives/FArchiveManager.h"

namespace Files::detail {

ArchiveTarget findArchiveTarget(FPath* path)
{
    ArchiveTarget target;
    target.fileSystem = FArchiveManager::instance()->resolve(path);
    if (target.fileSystem)
        target.innerPath = FArchiveManager::getInnerPath(path);
    return target;
}

} // namespace Files::detail
