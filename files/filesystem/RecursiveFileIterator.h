#pragma once

#include "files/filesystem/FNFileIterator.h"
#include "files/paths/FNPath.h"

#include <vector>

// Walks whole folder trees of the native file system. Every entry of a folder is answered before
// any entry of its sub-folders; sub-folders are listed in the reverse order of their discovery.
// Links, hidden items and packages are answered but never descended, so a link cycle ends; a
// folder named "Volumes" directly in the root is neither answered nor descended.
//
// Threads: one thread at a time. Answered paths are reused for the next entry: copy them to keep.
class RecursiveFileIterator {
public:
    // Walks the folder (copied); null walks the whole machine from its root folder.
    explicit RecursiveFileIterator(const FPath* folder);
    // Walks each folder given (copied) in turn; an empty list walks from the root folder.
    explicit RecursiveFileIterator(const std::vector<const FPath*>& folders);

    // The next entry, or null when the walk is over.
    [[nodiscard]] FPath* next();
    // The entry last answered, or null.
    [[nodiscard]] FPath* current();
    // Starts the walk again from the start folders.
    void reset();
    // Adds a start folder (copied); it counts from the next reset.
    void addStartFolder(const FPath& folder);

private:
    std::vector<IPtr<FNPath>> m_startFolders;
    // The folders still to list; the back is listed next.
    std::vector<IPtr<FNPath>> m_pending;
    IPtr<FNFileIterator> m_current;
    IPtr<FNPath> m_folder;
};
