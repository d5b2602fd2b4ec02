#pragma once

#include "files/filesystem/FRemovableFileSystem.h"

#include <cstdint>

class IBStream;
class IVfsArchive;

// An archive opened by a component of the category "VirtualFileSystem", seen as a file system so
// that it can be mounted. Paths go to the component as their IPath2 view; its streams come back
// as FPluginStreamProxy objects, its folder walks as FFileSysIteratorAdapter objects. What the
// component cannot do (read, write, iterate) or was not allowed to (write) is refused without
// calling it.
//
// Threads: calls into the component are not serialized here; the open-stream count is atomic.
class FFileSystemAdapter : public FRemovableFileSystem {
public:
    static constexpr std::int32_t kReadable = 0x01;
    static constexpr std::int32_t kWritable = 0x02;
    static constexpr std::int32_t kIterable = 0x04;

    // References of its own to the archive, the component and the archive file's stream; the
    // capabilities come from the component (IVfsPlugin::canDo), writing only when allowed.
    FFileSystemAdapter(IVfsArchive& archive, FUnknown& component, FStream& stream, bool writable);
    // Releases the archive, the stream, then the component.
    ~FFileSystemAdapter() override;
    FFileSystemAdapter(const FFileSystemAdapter&) = delete;
    FFileSystemAdapter& operator=(const FFileSystemAdapter&) = delete;

    [[nodiscard]] std::int32_t getCapabilities() const { return m_capabilities; }

    // --- FFileSystem. Streams opened for writing need the writable capability.
    [[nodiscard]] FStream* createStream(FPath* path, std::int32_t mode, std::int32_t* error) override;
    [[nodiscard]] FStream* openStream(FPath* path, std::int32_t mode, std::int32_t* error) override;
    // Releases the stream; true.
    [[nodiscard]] bool closeStream(FStream* stream) override;
    [[nodiscard]] bool deleteFile(FPath* path) override;
    [[nodiscard]] bool fileExists(FPath* path) override;
    [[nodiscard]] bool renameFile(FPath* path, const char16_t* newName) override;
    [[nodiscard]] bool moveFile(FPath* source, FPath* destination, bool updateSource) override;
    // Not offered: null.
    [[nodiscard]] IPtr<FPath> copyFile(
        FPath* source, FPath* destination, ProgressHook* hook, std::int32_t* error) override;
    [[nodiscard]] bool createFolder(FPath* path) override;
    [[nodiscard]] bool setCurrentFolder(FPath* path) override;
    [[nodiscard]] bool getVolumeName(FPath* path, String& name) override;
    [[nodiscard]] bool deleteFolder(FPath* path, bool recursive) override;
    // Not offered: false.
    [[nodiscard]] bool getFileTimes(FPath* path, CmTime& modified, CmTime& created) override;
    // -1 without the readable capability, 0 when the component fails.
    [[nodiscard]] std::int64_t getFileSize(FPath* path) override;
    [[nodiscard]] std::int64_t getStreamFileSize(FStream* stream) override;
    [[nodiscard]] bool isRemovable(FPath* path) override;
    [[nodiscard]] bool makeValidName(String& name, char16_t replacement, bool trim) override;
    [[nodiscard]] IPtr<FFileIterator> createIterator(FPath* folder, bool resolveAliases) override;
    [[nodiscard]] std::int32_t countItems(
        FPath* folder, bool countFolders, bool recursive, std::uint64_t* totalSize) override;

    // Terminates the component (IPluginBase).
    void unmount() override;

    // Another adapter over the same archive, component and stream.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    [[nodiscard]] bool can(std::int32_t capability) const { return (m_capabilities & capability) != 0; }
    [[nodiscard]] FStream* wrapStream(IBStream* delivered);

    IVfsArchive* m_archive;
    FUnknown* m_component;
    FStream* m_stream;
    std::int32_t m_capabilities = 0;
};
