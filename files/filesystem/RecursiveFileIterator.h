#pragma once

#include "files/filesystem/FNFileIterator.h"
#include "files/paths/FNPath.h"

#include <cstdint>
#include <vector>

// Walks whole folder trees of the native file system. Every entry of a folder is answered before
// any entry of its sub-folders; sub-folders are listed in the reverse order of their discovery.
// Links, hidden items and packages are answered but never descended, so a link cycle ends; a
// folder named "Volumes" directly in the root is neither answered nor descended, and neither is a
// folder that is itself a start folder (a volume mounted inside another is walked once, as its own).
//
// Threads: one thread at a time. Answered paths are reused for the next entry: copy them to keep.
class RecursiveFileIterator {
public:
    // Walks the folder (copied); null walks every volume and mounted archive
    // (FNFileSystem::kAllVolumeKinds).
    explicit RecursiveFileIterator(const FPath* folder);
    // Walks each folder given (copied) in turn; an empty list walks every volume and archive.
    explicit RecursiveFileIterator(const std::vector<const FPath*>& folders);
    // Walks the volumes whose kinds are in the mask (FNFileSystem::getVolumes).
    explicit RecursiveFileIterator(std::int32_t volumeKindMask);

    // The next entry, or null when the walk is over.
    [[nodiscard]] FPath* next();
    // The entry last answered, or null.
    [[nodiscard]] FPath* current();
    // Starts the walk again from the start folders.
    void reset();
    // Adds a start folder (copied); it counts from the next reset.
    void addStartFolder(const FPath& folder);
    // Adds the volumes whose kinds are in the mask as start folders; they count from the next reset.
    void addVolumes(std::int32_t volumeKindMask);

private:
    [[nodiscard]] bool isStartFolder(const FPath& folder) const;

    std::vector<IPtr<FNPath>> m_startFolders;
    // The folders still to list; the back is listed next.
    std::vector<IPtr<FNPath>> m_pending;
    IPtr<FNFileIterator> m_current;
    IPtr<FNPath> m_folder;
};
