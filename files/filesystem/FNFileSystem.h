#pragma once

#include "files/filesystem/FFileSystem.h"
#include "files/filesystem/FileSysChange.h"
#include "files/filesystem/FileSystemChange.h"

#include "core/base/ITChangeListener.h"

#include <cstdint>
#include <list>
#include <string>

class CmContainer;
class ConstString;
class CmTime;
class FFileType;
class FNPath;

// The file system of the machine itself: POSIX calls on real files and folders. One process-wide
// instance (nativeFileSystem()), whose reference counting does nothing. It accepts native paths
// (FNPath) and "file" URLs; other paths get the neutral answers.
//
// Paths whose folder text begins with an archive scheme (FArchiveManager::isArchiveUrl) go to the
// mounted archive's file system, read only: opening (not for writing, not direct), existence,
// sizes, times, copying from or into it, iteration and volume names. Every other operation refuses them,
// so such a path never reaches the disk. Every create, write, delete, move
// and rename is announced with notifyChange, which posts "PathChanged" to this object through the
// global messenger, delivered on the main thread.
//
// Refusals leave the disk as it was: a move or rename never replaces an existing item, a file is
// never copied onto itself, a new name with "/" or ".." is refused, and a failed copy leaves no
// partial destination.
//
// Threads: no lock; operations are plain system calls and may run on any thread.
class FNFileSystem : public FFileSystem {
    DECLARE_CMOBJECT_CLASS(FNFileSystem, FFileSystem, "FNFileSystem")

    // The creator code meaning "none".
    static constexpr std::uint32_t kNoCreator = 0x003F3F3F;
    // Result codes of system errors.
    static constexpr std::int32_t kErrorOther = -2000;
    static constexpr std::int32_t kErrorIO = -2001;
    static constexpr std::int32_t kErrorNotFound = -2002;
    static constexpr std::int32_t kErrorNameTooLong = -2003;
    static constexpr std::int32_t kErrorDiskFull = -2004;
    static constexpr std::int32_t kErrorReadOnly = -2005;
    static constexpr std::int32_t kErrorNotPermitted = -2006;
    // The C library buffer of buffered streams.
    static constexpr std::int32_t kStreamBufferBytes = 16384;

    FNFileSystem() = default;

    // Counting does nothing on the process-wide instance; copies made by clone are counted.
    std::uint32_t addRef() override { return m_counted ? FFileSystem::addRef() : 1; }
    std::uint32_t release() override { return m_counted ? FFileSystem::release() : 1; }

    // --- FFileSystem.
    // Creates the folders above the file first (with their notices). Direct mode keeps an existing
    // file's content; buffered mode truncates.
    [[nodiscard]] FStream* createStream(FPath* path, std::int32_t mode, std::int32_t* error) override;
    // Null for a path marked as a folder (without touching the disk). A "file" URL is opened as its
    // path; other URLs through their scheme's handler when reading.
    [[nodiscard]] FStream* openStream(FPath* path, std::int32_t mode, std::int32_t* error) override;
    bool closeStream(FStream* stream) override;
    bool deleteFile(FPath* path) override;
    // True for an existing file or folder that can be opened for reading.
    [[nodiscard]] bool fileExists(FPath* path) override;
    // The path object takes the new name; false, the old name kept, when the rename is refused or
    // fails. Posts one kind-4 notice.
    bool renameFile(FPath* path, const char16_t* newName) override;
    bool moveFile(FPath* source, FPath* destination, bool updateSource) override;
    // Into an existing folder the copy keeps the source's name (a new path for the caller).
    [[nodiscard]] IPtr<FPath> copyFile(
        FPath* source, FPath* destination, ProgressHook* hook, std::int32_t* error) override;
    // Creates the folder and every missing ancestor (a file path: its parent), posting a kind-1
    // notice for each folder made. False at the root and for an empty folder text.
    bool createFolder(FPath* path) override;
    bool setCurrentFolder(FPath* path) override;
    // With recursive, the content first (links are removed, never followed). No notice for the
    // folder itself.
    bool deleteFolder(FPath* path, bool recursive) override;
    [[nodiscard]] std::int64_t getFileSize(FPath* path) override;
    [[nodiscard]] std::int64_t getStreamFileSize(FStream* stream) override;
    // Trim (optional), cut to 1024 characters, "/", "*" and "?" become the replacement ("_" for 0).
    bool makeValidName(String& name, char16_t replacement, bool trim) override;
    [[nodiscard]] bool isWritable(FPath* path) override;
    bool setWritable(FPath* path, bool writable) override;
    // Archive URLs only: the archive's volume name (FArchiveManager::getVolumeName).
    bool getVolumeName(FPath* path, String& name) override;
    // The archive's answer for a path inside one; false otherwise.
    [[nodiscard]] bool isRemovable(FPath* path) override;
    // A native iterator on the folder; with resolve aliases, links answer their targets. In an
    // archive: a walk of the folder inside it whose paths are archive URLs.
    [[nodiscard]] IPtr<FFileIterator> createIterator(FPath* folder, bool resolveAliases) override;
    // Local time of the last content change and of the item's birth (the status change where the
    // file system keeps no birth time). In an archive: the archive's answer. False, both
    // untouched, when the item cannot be examined.
    bool getFileTimes(FPath* path, CmTime& modified, CmTime& created) override;
    // Copies the change listeners (with their marks) and the creator code.
    [[nodiscard]] IPtr<CmObject> clone() const override;
    // "PathChanged" with a change record: delivered to the change listeners, true. Anything else:
    // false.
    [[nodiscard]] bool handleMessage(IMessage2& message) override;

    // --- Folder walks. None descends through a link.
    [[nodiscard]] bool isFolderEmpty(FPath* folder);
    // Deletes every sub-folder that holds (after this) nothing; true when the folder is now
    // empty. The folder itself stays.
    bool removeEmptyFolders(FPath* folder);
    // Copies the source's files and, while depth allows (-1: no limit), its sub-folders into the
    // destination folder. Links to files are copied as their targets; links to folders are left
    // out, as is a destination inside the source. Failed items are passed over.
    void copyFolder(FPath* source, FPath* destination, std::int32_t depth);
    // Makes under the destination every folder found under the source, without files (never the
    // destination itself when it lies inside the source). False when a walked folder cannot be
    // placed under the source.
    bool copyFolderStructure(FPath* source, FPath* destination);
    // Adds a copy of every item named exactly so, in the folder and below, to the container (which
    // must adopt or share its elements); true when the container then holds any element.
    bool findFiles(const char16_t* name, FPath* folder, CmContainer& result);

    // --- Trash and names.
    // Moves the item into the user's trash (the freedesktop.org layout), with its information
    // record. A name already in the trash gets " hour-minute-second" before its extension.
    bool moveToTrash(FPath* path);
    // The path takes the type and its extension (replacing the old one); the item is renamed to
    // match. True.
    bool changeFileType(FPath* path, const FFileType& type);
    // The path takes the exact name of the first item of its folder whose name equals it ignoring
    // case; false when there is none.
    bool matchNameCase(FPath* path);
    // "%.3f %s" of the size in "Bytes", "KB", "MB" or "GB", dividing by 1024 while above 1024 and
    // not past largestUnit (1 to 4; any other: no limit). False, the text untouched, for an empty or
    // missing item.
    bool getFileSizeText(FPath* path, String& text, std::int32_t largestUnit);

    // --- Change listeners (main thread). A listener removed during a delivery is not called
    // again in it. The list holds no references.
    using ChangeListener = Core::ITChangeListener<DuoMedia::FileSysChange>;
    // Nothing changes for a listener already listed.
    void addChangeListener(ChangeListener* listener);
    void removeChangeListener(ChangeListener* listener);

    // --- Native operations.
    // An existing directory; the path's kind becomes folder.
    [[nodiscard]] bool folderExists(FPath* path);
    // For a negative kind: folder, file or link from the disk; false when it cannot be found.
    bool updatePathKind(FPath& path);
    // "?" and "*" become the replacement; without one "*" becomes "x" and "?" "S". True when
    // changed.
    static bool makeValidFolderText(String& folder, char16_t replacement);
    // The folder text begins with "/".
    [[nodiscard]] bool isAbsolute(const FPath& path) const;
    // Exactly "/".
    [[nodiscard]] bool isRootText(const ConstString& text) const;
    void setCreatorCode(std::uint32_t code) { m_creatorCode = code; }
    [[nodiscard]] std::uint32_t getCreatorCode() const { return m_creatorCode; }

    // Posts "PathChanged" with copies of the paths (native ones only) to this object; nothing
    // without a messenger. Callable from any thread.
    void notifyChange(std::int32_t kind, FPath* path, FPath* otherPath);

    // The result code of an errno value (0 for 0).
    [[nodiscard]] static std::int32_t errorToResult(std::int32_t error);
    // The translated text of an errno value; unexpected errors carry the system's symbolic name
    // and description.
    static String& getErrorText(std::int32_t error, String& text);

    // The native path for a path: the same object for a native path, a new one for a "file" URL,
    // null for anything else (archive URLs included).
    [[nodiscard]] static IPtr<FNPath> toNativePath(FPath* path);

private:
    friend FNFileSystem& nativeFileSystem();

    // copyFile when a side lies in an archive: the caller's destination, or null.
    [[nodiscard]] IPtr<FPath> copyWithArchive(FPath* source, FPath* destination, ProgressHook* hook);

    struct ListenerEntry {
        ChangeListener* listener;
        bool removed;
    };

    void deliverChange(const DuoMedia::FileSysChange& change);
    void copyFolderExcept(FPath& source, FPath& destination, std::int32_t depth, const FPath* excluded);

    std::list<ListenerEntry> m_changeListeners;
    std::int32_t m_deliveryDepth = 0;
    std::uint32_t m_creatorCode = kNoCreator;
    bool m_counted = true;
};

// The process-wide native file system.
[[nodiscard]] FNFileSystem& nativeFileSystem();
