#pragma once

#include "files/filesystem/IFileSystem.h"

#include "objects/IList.h"

// The second level of IFileSystem (same result codes).
class IFileSystem2 : public IFileSystem {
public:
    static constexpr FUID iid { 0x3A494FD7, 0x9DF24690, 0xBC74E831, 0x275E357D };

    virtual ResultCode folderExists(FUnknown* path) = 0;
    // Makes the folder and its missing parents.
    virtual ResultCode createFolder(FUnknown* path) = 0;
    virtual ResultCode getVolumeFileSystemID(FUnknown* path, std::int32_t* id) = 0;
    // Asks the host's path browser for a folder, starting at the start path when it is native.
    virtual ResultCode selectWithStart(std::int32_t unused, const char16_t* title, FUnknown* start, IPath2** path) = 0;
    // which 1: the last modification, 0: the creation, into the time object (CmTime);
    // kInvalidArgument for any other which.
    virtual ResultCode getFileTime(FUnknown* path, std::int32_t which, FUnknown* time) = 0;
    // Asks the host's path browser for paths of the given types. flags 4: a file to save, 2: one
    // file, otherwise several. The chosen paths arrive in a new list.
    virtual ResultCode browse(const char16_t* title, const FileTypeRecord* types, std::int32_t typeCount,
        FUnknown* unused, FUnknown* start, std::int32_t flags, IList** chosen)
        = 0;

protected:
    ~IFileSystem2() = default;
};
