#pragma once

#include "files/filesystem/FFileSystem.h"
#include "files/paths/FNPath.h"

#include <atomic>
#include <cstdint>

// A native folder, or an archive file, presented as a file system of its own whose paths start
// at its root: the virtual path /a/b.txt names a/b.txt below the root folder, or the member
// a/b.txt of the archive. Each operation maps its paths to the inner file system (the native one
// for a folder, the one the first matching FVfsHandler opens for an archive) and forwards.
//
// Paths never leave the root: a virtual path with a ".." component is refused. A read-only
// object refuses every change, a stream opened for writing and a copy into it included.
//
// Threads: as the inner file system allows; allowWriting may be called from any thread.
class FVFileSystem : public FFileSystem {
    DECLARE_CMOBJECT_CLASS(FVFileSystem, FFileSystem, "FVFileSystem")

    static constexpr std::uint8_t kReadable = 0x01;
    static constexpr std::uint8_t kWritable = 0x02;

    // Over a native folder or an archive file (a copy of the path is kept).
    FVFileSystem(const FNPath& root, bool readOnly);
    // Over the given file system; virtual paths go to it unchanged.
    FVFileSystem(IPtr<FFileSystem> inner, bool readOnly);

    // An inner file system serves it.
    [[nodiscard]] bool isValid() const { return m_inner != nullptr; }
    void allowWriting(bool writable);
    [[nodiscard]] bool isWritingAllowed() const { return (m_flags.load() & kWritable) != 0; }
    // The inner path of a virtual path; null when it would leave the root.
    [[nodiscard]] IPtr<FPath> toInnerPath(FPath* virtualPath) const;
    // The virtual path of an inner path.
    [[nodiscard]] IPtr<FPath> toVirtualPath(FPath* innerPath) const;

    // Copies every item the source's iterator gives for the folder to the same path in the
    // destination (overwriting), between begin and end on the hook (required); stops at the
    // first failure. True when every item was copied.
    [[nodiscard]] static bool copyFolderBetween(
        FFileSystem& source, FPath& folder, FFileSystem& destination, ProgressHook* hook);

    // --- FFileSystem, forwarded to the inner file system.
    [[nodiscard]] FStream* createStream(FPath* path, std::int32_t mode, std::int32_t* error) override;
    [[nodiscard]] FStream* openStream(FPath* path, std::int32_t mode, std::int32_t* error) override;
    [[nodiscard]] bool closeStream(FStream* stream) override;
    [[nodiscard]] bool deleteFile(FPath* path) override;
    [[nodiscard]] bool fileExists(FPath* path) override;
    // The new name is passed unchanged.
    [[nodiscard]] bool renameFile(FPath* path, const char16_t* newName) override;
    [[nodiscard]] bool moveFile(FPath* source, FPath* destination, bool updateSource) override;
    // The caller's destination when the inner copy succeeded.
    [[nodiscard]] IPtr<FPath> copyFile(
        FPath* source, FPath* destination, ProgressHook* hook, std::int32_t* error) override;
    [[nodiscard]] bool createFolder(FPath* path) override;
    [[nodiscard]] bool setCurrentFolder(FPath* path) override;
    [[nodiscard]] bool getVolumeName(FPath* path, String& name) override;
    [[nodiscard]] bool deleteFolder(FPath* path, bool recursive) override;
    [[nodiscard]] bool getFileTimes(FPath* path, CmTime& modified, CmTime& created) override;
    [[nodiscard]] std::int64_t getFileSize(FPath* path) override;
    [[nodiscard]] std::int64_t getStreamFileSize(FStream* stream) override;
    [[nodiscard]] bool makeValidName(String& name, char16_t replacement, bool trim) override;
    // False while writing is not allowed.
    [[nodiscard]] bool isWritable(FPath* path) override;
    [[nodiscard]] bool setWritable(FPath* path, bool writable) override;
    // Null unless the folder exists; the walk gives virtual paths.
    [[nodiscard]] IPtr<FFileIterator> createIterator(FPath* folder, bool resolveAliases) override;

    // Shares root, inner file system and root folder; same flags.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    FVFileSystem() = default;
    // The inner file system when writing is allowed.
    [[nodiscard]] FFileSystem* writableInner() const { return isWritingAllowed() ? m_inner.get() : nullptr; }

    IPtr<FPath> m_rootPath;
    IPtr<FFileSystem> m_inner;
    IPtr<FNPath> m_rootFolder;
    std::atomic<std::uint8_t> m_flags = kReadable;
};
