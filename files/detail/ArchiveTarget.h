#pragma once

#include "files/filesystem/FFileSystem.h"
#include "files/paths/FPath.h"

namespace Files::detail {

// Where the native file system sends a path inside a mounted archive: the archive's file system
// (a reference held for the call) and the path inside it. Empty when the archive is not mounted.
struct ArchiveTarget {
    IPtr<FFileSystem> fileSystem;
    IPtr<FPath> innerPath;

    explicit operator bool() const { return fileSystem && innerPath; }
};

[[nodiscard]] ArchiveTarget findArchiveTarget(FPath* path);

} // namespace Files::detail
