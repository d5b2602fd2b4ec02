#pragma once

#include "objects/CmObject.h"

#include <cstdint>

class CmTime;
class FFileIterator;
class FPath;
class FStream;
class ProgressHook;
class String;

// The abstract file system: creating, opening and closing streams, testing, renaming, moving,
// copying and deleting files, folders, sizes, name cleaning and write access. Every concrete file
// system derives from it and serves the path classes it knows; the answers here are the neutral
// ones. Failures are results (false, null, 0).
//
// Streams from createStream and openStream carry one reference for the caller and are given back
// through closeStream. Open modes: 0x02 or 0x08 write access, 0x20 direct (unbuffered); 5 reads,
// 2 creates for writing, 15 reads and writes.
//
// Threads: no lock here; what a file system allows is its own contract.
class FFileSystem : public CmObject {
    DECLARE_CMOBJECT_CLASS(FFileSystem, CmObject, "FFileSystem")

    static constexpr std::int32_t kModeReadBit = 0x01;
    static constexpr std::int32_t kModeWriteBits = 0x02 | 0x08;
    static constexpr std::int32_t kModeDirect = 0x20;
    static constexpr std::int32_t kModeRead = 5;
    static constexpr std::int32_t kModeCreate = 2;
    static constexpr std::int32_t kModeReadWrite = 15;
    // The chunk of the generic copy.
    static constexpr std::int32_t kCopyChunkBytes = 65536;

    // A failure stores the system's error number in *error when given.
    [[nodiscard]] virtual FStream* createStream(FPath* path, std::int32_t mode, std::int32_t* error);
    [[nodiscard]] virtual FStream* openStream(FPath* path, std::int32_t mode, std::int32_t* error);
    // Takes the stream back and releases it; true for a stream accepted.
    [[nodiscard]] virtual bool closeStream(FStream* stream);
    [[nodiscard]] virtual bool deleteFile(FPath* path);
    [[nodiscard]] virtual bool fileExists(FPath* path);
    [[nodiscard]] virtual bool renameFile(FPath* path, const char16_t* newName);
    [[nodiscard]] virtual bool moveFile(FPath* source, FPath* destination, bool updateSource);
    // The destination path on success (the caller's, or one made for the caller), null otherwise.
    // Here: the generic copy within this file system, never overwriting.
    [[nodiscard]] virtual IPtr<FPath> copyFile(
        FPath* source, FPath* destination, ProgressHook* hook, std::int32_t* error);
    [[nodiscard]] virtual bool createFolder(FPath* path);
    [[nodiscard]] virtual bool setCurrentFolder(FPath* path);
    // The name of the volume that holds the path into name; false here.
    [[nodiscard]] virtual bool getVolumeName(FPath* path, String& name);
    [[nodiscard]] virtual bool deleteFolder(FPath* path, bool recursive);
    // The time of the last content change into modified, the creation time into created. Here:
    // true, both unchanged.
    [[nodiscard]] virtual bool getFileTimes(FPath* path, CmTime& modified, CmTime& created);
    [[nodiscard]] virtual std::int64_t getFileSize(FPath* path);
    [[nodiscard]] virtual std::int64_t getStreamFileSize(FStream* stream);
    [[nodiscard]] virtual bool isRemovable(FPath* path);
    // Cleans the name in place; true when it changed. Here: true, unchanged.
    [[nodiscard]] virtual bool makeValidName(String& name, char16_t replacement, bool trim);
    [[nodiscard]] virtual bool isWritable(FPath* path);
    [[nodiscard]] virtual bool setWritable(FPath* path, bool writable);
    // A new iterator for the caller, or null.
    [[nodiscard]] virtual IPtr<FFileIterator> createIterator(FPath* folder, bool resolveAliases);
    // Counts the folder's files (and folders when asked), recursively when asked; adds the size of
    // every file counted to *totalSize when given. 0 when the folder cannot be iterated.
    [[nodiscard]] virtual std::int32_t countItems(
        FPath* folder, bool countFolders, bool recursive, std::uint64_t* totalSize);

    // Copies between two file systems: refuses a missing source, a destination that is the source's
    // own file (whatever names or file systems lead there) and (unless overwriting is allowed) an
    // existing destination; reports progress and honours cancellation through the hook. A
    // short write, a failing read or a cancellation removes the destination and answers null.
    [[nodiscard]] static IPtr<FPath> copyFileBetween(FFileSystem& sourceSystem, FPath& source,
        FFileSystem& destinationSystem, FPath& destination, ProgressHook* hook, bool overwrite, std::int32_t* error);
    // The size text of ::formatSize.
    static String& formatSize(String& text, double byteCount);

    [[nodiscard]] IPtr<CmObject> clone() const override = 0;

protected:
    FFileSystem() = default;
};
