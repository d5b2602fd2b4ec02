#pragma once

#include "files/filesystem/FFileSystem.h"
#include "files/filesystem/FileSysChange.h"
#include "files/filesystem/FileSystemChange.h"
#include "files/filesystem/IFileSystem3.h"

#include "core/base/ITChangeListener.h"
#include "objects/detail/InterfaceView.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class CmContainer;
class ConstString;
class CmTime;
class FFileType;
class FNPath;

// The file system of the machine itself: POSIX calls on real files and folders. One process-wide
// instance (nativeFileSystem()), whose reference counting does nothing. It accepts native paths
// (FNPath) and "file" URLs; other paths get the neutral answers.
//
// Every operation routes its paths in one place (a native path or "file" URL to the disk, an
// archive URL to the archive, another URL to its handler; system calls through the platform's file
// services). Paths whose folder text begins with an archive scheme (FArchiveManager::isArchiveUrl)
// go to the mounted archive's file system, read only: opening (not for writing, not direct), existence,
// sizes, times, copying from or into it, iteration and volume names. Every other operation refuses them,
// so such a path never reaches the disk. Every create, write, delete, move
// and rename is announced with notifyChange, which posts "PathChanged" to this object through the
// global messenger, delivered on the main thread.
//
// Refusals leave the disk as it was: a move or rename never replaces an existing item, a file is
// never copied onto itself, a new name with "/" or ".." is refused, and a failed copy leaves no
// partial destination.
//
// Components and the host reach it through IFileSystem3 (queryInterface with any of the three
// IDs of that family, or the class registry by those IDs), whose operations answer as the
// native file system's own.
//
// Threads: no lock; operations are plain system calls and may run on any thread. Volume listeners
// are added and removed on the main thread.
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

    // Volume kinds, bits of the mask getVolumes takes.
    static constexpr std::int32_t kVolumeHidden = 0; // a volume file managers do not show
    static constexpr std::int32_t kVolumeHardDisk = 2;
    static constexpr std::int32_t kVolumeRemovable = 4;
    static constexpr std::int32_t kVolumeOpticalDisc = 8; // named, never reported
    static constexpr std::int32_t kVolumeNetwork = 32;
    static constexpr std::int32_t kVolumeArchive = 64;
    // The mask that selects only hidden volumes, and the one that selects every shown kind.
    static constexpr std::int32_t kHiddenVolumesOnly = std::int32_t(0x80000000u);
    static constexpr std::int32_t kAllVolumeKinds = 126;
    // The volume events postVolumeEvent sends, and the attribute that carries the volume's root.
    static constexpr const char* kVolumeMounted = "VolMount";
    static constexpr const char* kVolumeUnmounted = "VolUnmount";
    static constexpr const char* kRootPathAttribute = "kRootPath";

    FNFileSystem();

    // The IFileSystem3 view for the three IDs of its family; other IDs as FObject answers them.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // The interface view, borrowed.
    [[nodiscard]] IFileSystem3* asFileSystem3() { return &m_view; }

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
    [[nodiscard]] bool closeStream(FStream* stream) override;
    [[nodiscard]] bool deleteFile(FPath* path) override;
    // True for an existing file or folder that can be opened for reading.
    [[nodiscard]] bool fileExists(FPath* path) override;
    // The path object takes the new name; false, the old name kept, when the rename is refused or
    // fails. Posts one kind-4 notice.
    [[nodiscard]] bool renameFile(FPath* path, const char16_t* newName) override;
    [[nodiscard]] bool moveFile(FPath* source, FPath* destination, bool updateSource) override;
    // Into an existing folder the copy keeps the source's name (a new path for the caller).
    [[nodiscard]] IPtr<FPath> copyFile(
        FPath* source, FPath* destination, ProgressHook* hook, std::int32_t* error) override;
    // Creates the folder and every missing ancestor (a file path: its parent), posting a kind-1
    // notice for each folder made. False at the root and for an empty folder text.
    [[nodiscard]] bool createFolder(FPath* path) override;
    [[nodiscard]] bool setCurrentFolder(FPath* path) override;
    // With recursive, the content first (links are removed, never followed). No notice for the
    // folder itself.
    [[nodiscard]] bool deleteFolder(FPath* path, bool recursive) override;
    [[nodiscard]] std::int64_t getFileSize(FPath* path) override;
    [[nodiscard]] std::int64_t getStreamFileSize(FStream* stream) override;
    // Trim (optional), cut to 1024 characters, "/", "*" and "?" become the replacement ("_" for 0).
    [[nodiscard]] bool makeValidName(String& name, char16_t replacement, bool trim) override;
    [[nodiscard]] bool isWritable(FPath* path) override;
    [[nodiscard]] bool setWritable(FPath* path, bool writable) override;
    // In an archive: the archive's volume name (FArchiveManager::getVolumeName). Otherwise the name
    // of the folder the item's volume is mounted on ("/" for the root volume).
    [[nodiscard]] bool getVolumeName(FPath* path, String& name) override;
    // The archive's answer for a path inside one; false otherwise.
    [[nodiscard]] bool isRemovable(FPath* path) override;
    // A native iterator on the folder; with resolve aliases, links answer their targets. In an
    // archive: a walk of the folder inside it whose paths are archive URLs.
    [[nodiscard]] IPtr<FFileIterator> createIterator(FPath* folder, bool resolveAliases) override;
    // Local time of the last content change and of the item's birth (the status change where the
    // file system keeps no birth time). In an archive: the archive's answer. False, both
    // untouched, when the item cannot be examined.
    [[nodiscard]] bool getFileTimes(FPath* path, CmTime& modified, CmTime& created) override;
    // Copies the change listeners (with their marks), the volume listeners and the creator code.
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
    [[nodiscard]] bool copyFolderStructure(FPath* source, FPath* destination);
    // Adds a copy of every item named exactly so, in the folder and below, to the container (which
    // must adopt or share its elements); true when the container then holds any element.
    [[nodiscard]] bool findFiles(const char16_t* name, FPath* folder, CmContainer& result);

    // --- Trash and names.
    // Moves the item into the user's trash (the freedesktop.org layout), with its information
    // record. A name already in the trash gets " hour-minute-second" before its extension.
    [[nodiscard]] bool moveToTrash(FPath* path);
    // The path takes the type and its extension (replacing the old one); the item is renamed to
    // match. True.
    [[nodiscard]] bool changeFileType(FPath* path, const FFileType& type);
    // The path takes the exact name of the first item of its folder whose name equals it ignoring
    // case; false when there is none.
    [[nodiscard]] bool matchNameCase(FPath* path);
    // "%.3f %s" of the size in "Bytes", "KB", "MB" or "GB", dividing by 1024 while above 1024 and
    // not past largestUnit (1 to 4; any other: no limit). False, the text untouched, for an empty or
    // missing item.
    [[nodiscard]] bool getFileSizeText(FPath* path, String& text, std::int32_t largestUnit);
    // True for null and for a path with the hidden flag. A path in an archive or any other
    // non-native path is otherwise visible; a native one is hidden when its name begins with "."
    // or the item does not exist.
    [[nodiscard]] bool isHidden(FPath* path);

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
    [[nodiscard]] bool updatePathKind(FPath& path);
    // "?" and "*" become the replacement; without one "*" becomes "x" and "?" "S". True when
    // changed.
    [[nodiscard]] static bool makeValidFolderText(String& folder, char16_t replacement);
    // A path in an archive, or one whose folder text begins with "/".
    [[nodiscard]] bool isAbsolute(const FPath& path) const;
    // Exactly "/", or for an archive URL the root of a mounted archive (FArchiveManager::isArchiveRoot).
    [[nodiscard]] bool isRootText(const ConstString& text) const;
    [[nodiscard]] bool isRootText(const char16_t* text) const;
    // False only for a "vfs" path to an "aaf" or "mxf" file (FArchiveManager::isBrowsableUrl).
    [[nodiscard]] static bool isBrowsable(FPath* path);

    // --- Volumes: the mounted file systems (the system's mount table, each mount point once as
    // it is seen now) and the mounted archives.
    // Adds a folder path for every volume whose kind is in the mask (kHiddenVolumesOnly: kind 0
    // only); with kVolumeArchive also every mounted archive first. The container adopts or shares.
    void getVolumes(CmContainer& container, std::int32_t kindMask);
    // 64 in an archive; otherwise the kind of the volume holding the item (hidden for the
    // system's own file systems such as proc, sysfs and tmpfs; network; removable when its disk
    // says so; else hard disk); 0 when it cannot be found.
    [[nodiscard]] std::int32_t getVolumeKind(FPath* path);
    // The translated name of a kind; null for a kind without one.
    [[nodiscard]] static const char16_t* getVolumeKindName(std::int32_t kind);
    // The root folder of the volume holding the item (or, when it does not exist, its folder);
    // null when none can be found.
    [[nodiscard]] IPtr<FNPath> getVolumeRoot(FPath* path);
    // The free and (when asked) total bytes of the item's volume. In an archive: free 0, true.
    // Failure: free 0x7FFFFFFF, total 0, false.
    [[nodiscard]] bool getVolumeSpace(FPath* path, std::uint64_t& freeBytes, std::uint64_t* totalBytes);
    // The volume's file-system type number (0xEF53 for ext2 to ext4); 0 when it cannot be had.
    [[nodiscard]] std::int32_t getVolumeFileSystemID(FPath* path);
    // The device name of the volume's block device ("sda1"); false for a volume on none.
    [[nodiscard]] bool getBsdDiskName(FPath* path, String& name);
    // The name of the whole disk the volume lies on ("sda"); false, the name kept, when there is
    // no block device.
    [[nodiscard]] bool getWholeDiskName(FPath* path, String& name);
    // The text up to and including its first run of digits ("disk2s1" gives "disk2"); an empty
    // text and one beginning with "/" are copied whole. True.
    static bool wholeDiskName(const ConstString& text, String& name);
    // The volume cannot hold files of 4 GB or more (FAT), or cannot be examined.
    [[nodiscard]] bool lacksLargeFileSupport(FPath* path);

    // --- Volume listeners: objects told of mounts by message. The list holds no references: a
    // listener removes itself (and cancels its messages) before it goes.
    bool addVolumeListener(CmObject* listener);
    // Whether it was listed. Its volume events still queued are cancelled.
    bool removeVolumeListener(CmObject* listener);
    // Posts a message with the event ("VolMount" or "VolUnmount", anything else is refused: false)
    // as its ID and the root path (borrowed, the message holds its own reference) as
    // "kRootPath" to every volume listener, one message each. Nothing without a messenger.
    [[nodiscard]] bool postVolumeEvent(const char* event, FPath* rootPath);

    // --- Links. Aliases are symbolic links here.
    // The native path takes over the link's target: true. A relative link text is read from the
    // link's own folder. False, the path unchanged, for a link whose target does not exist
    // (dangling), for anything that is no link and for a path that is not native.
    [[nodiscard]] bool resolveAlias(FPath* path);
    [[nodiscard]] bool isSymbolicLink(FPath* path);
    // The link's text as stored (UTF-8, at most 1023 bytes); false for anything else.
    [[nodiscard]] bool readSymbolicLink(FPath* path, String& text);
    // Makes a link at the link path whose text is the target's POSIX text (the target need not
    // exist). Posts a kind-1 notice.
    [[nodiscard]] bool createSymbolicLink(FPath* target, FPath* link);
    // A link from the path to the target can be described: both exist.
    [[nodiscard]] bool canCreateAlias(FPath* path, FPath* target);

    // --- Applications and the desktop: not available here (no launch or reveal service), false.
    [[nodiscard]] bool openDocument(const char16_t* application, FPath* document);
    [[nodiscard]] bool revealInFinder(FPath* path);
    void setCreatorCode(std::uint32_t code) { m_creatorCode = code; }
    [[nodiscard]] std::uint32_t getCreatorCode() const { return m_creatorCode; }

    // Posts "PathChanged" with copies of the paths (native ones only) to this object; nothing
    // without a messenger. Callable from any thread.
    void notifyChange(FileSystemChange::Kind kind, FPath* path, FPath* otherPath);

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

    // IFileSystem3 over this object.
    class View : public Objects::detail::InterfaceView<IFileSystem3> {
    public:
        explicit View(FNFileSystem& owner)
            : InterfaceView(owner)
            , m_owner(owner)
        { }
        ResultCode createStream(FUnknown* path, std::uint32_t mode, IBStream** stream) override;
        ResultCode openStream(FUnknown* path, std::uint32_t mode, IBStream** stream) override;
        ResultCode closeStream(FUnknown* stream) override;
        ResultCode remove(FUnknown* path) override;
        ResultCode exists(FUnknown* path, bool* exists) override;
        ResultCode rename(FUnknown* path, const char16_t* newName) override;
        ResultCode move(FUnknown* source, FUnknown* destination, bool updateSource) override;
        ResultCode makeValidName(char16_t* name) override;
        ResultCode createPath(const char16_t* text, IPath2** path) override;
        ResultCode selectFile(bool save, const char16_t* title, const FileTypeRecord* type, IPath2** path) override;
        ResultCode folderExists(FUnknown* path) override;
        ResultCode createFolder(FUnknown* path) override;
        ResultCode getVolumeFileSystemID(FUnknown* path, std::int32_t* id) override;
        ResultCode selectWithStart(std::int32_t unused, const char16_t* title, FUnknown* start, IPath2** path) override;
        ResultCode getFileTime(FUnknown* path, std::int32_t which, FUnknown* time) override;
        ResultCode browse(const char16_t* title, const FileTypeRecord* types, std::int32_t typeCount, FUnknown* unused,
            FUnknown* start, std::int32_t flags, IList** chosen) override;
        ResultCode getAttributes(FUnknown* path, std::int32_t* attributes) override;
        ResultCode getMimeType(FUnknown* path, IString** type) override;
        ResultCode getTypeIdentifier(FUnknown* path, IString** identifier) override;

    private:
        FNFileSystem& m_owner;
    };

    struct ListenerEntry {
        ChangeListener* listener;
        bool removed;
    };

    void deliverChange(const DuoMedia::FileSysChange& change);
    void copyFolderExcept(FPath& source, FPath& destination, std::int32_t depth, const FPath* excluded);

    View m_view { *this };
    std::list<ListenerEntry> m_changeListeners;
    std::vector<CmObject*> m_volumeListeners;
    std::int32_t m_deliveryDepth = 0;
    std::uint32_t m_creatorCode = kNoCreator;
    bool m_counted = true;
};

// The process-wide native file system: a process object (core/base/Singleton.h) made on first use
// and deleted when the module unloads, after the singletons; using it after unload is a mistake.
[[nodiscard]] FNFileSystem& nativeFileSystem();
