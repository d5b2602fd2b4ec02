#pragma once

class FResourceArchive;
class FResourceEntry;

// What a resource archive asks while it is being built: which files go in, and what happens
// around each member it writes. Not reference counted: the archive borrows it, and its owner
// keeps it alive while the archive is written.
class ResourceArchiveFilter {
public:
    ResourceArchiveFilter() = default;
    virtual ~ResourceArchiveFilter() = default;
    ResourceArchiveFilter(const ResourceArchiveFilter&) = delete;
    ResourceArchiveFilter& operator=(const ResourceArchiveFilter&) = delete;

    // Whether the file at the path goes into the archive.
    [[nodiscard]] virtual bool accept(const char16_t* path) = 0;
    // Called just before the member's bytes are written into the archive.
    virtual void willWrite(FResourceArchive& archive, FResourceEntry& entry) = 0;
    // A member could not be written; setting *abort stops the build.
    virtual void onError(FResourceArchive& archive, FResourceEntry& entry, bool* abort) = 0;
};
