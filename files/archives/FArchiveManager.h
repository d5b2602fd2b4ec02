#pragma once

#include "files/archives/ArchiveEntry.h"

#include "core/base/FUID.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class CmContainer;
class FFileIterator;
class FFileSystemAdapter;
class FNPath;
class FPath;

// The process-wide table of mounted archives: file systems registered under a URL scheme and a
// key, and the archive URLs that name files inside them.
//
// URL forms (the text of a path is its folder text, or its name when that is empty):
// - scheme "://" key "/inner/path": the scheme is 1 to 12 characters with no "/" in it, the key
//   runs to the next "/" and is not empty; the inner path is "/" when nothing follows the key.
// - "vfs://" archive-file-path "//" inner path: the archive file is opened through a component of
//   the category "VirtualFileSystem" on first use and stays mounted. With more separators the
//   archive is itself a "vfs" URL (an archive inside an archive), at most kMaxVfsNesting deep.
// A text is an archive URL when it begins with one of kArchiveSchemes, compared with case.
//
// Keys keep their case. Keys of "vfs" archives are file paths and match exactly; other keys
// match without regard to case (zpk://webapp and zpk://WebApp name the same archive).
//
// Threads: every table operation takes the manager's lock and may run on any thread (the web
// server's workers resolve while apps are mounted). resolve hands out a reference to the file
// system, so an archive unmounted meanwhile stays alive until its user lets go of it.
class FArchiveManager : public CmObject {
    DECLARE_CMOBJECT_CLASS(FArchiveManager, CmObject, "FArchiveManager")

    static constexpr const char16_t* kArchiveSchemes[]
        = { u"pxasound:", u"tonecradle:", u"zpk:", u"vfs:", u"archive:" };
    static constexpr const char16_t* kVfsScheme = u"vfs";
    static constexpr const char* kComponentCategory = "VirtualFileSystem";
    static constexpr std::int32_t kMaxVfsNesting = 64;

    FArchiveManager() = default;
    ~FArchiveManager() override;

    // The manager, a singleton made on first use; empty after the module unloads.
    [[nodiscard]] static IPtr<FArchiveManager> instance();
    // Lets go of the process's manager; the next instance() makes a new one.
    static void releaseInstance();

    // --- The table.
    // Mounts the file system (a reference of its own) under scheme and key; a key mounted already
    // keeps its file system and counts one mount more. False for a null file system or an empty
    // scheme or key.
    [[nodiscard]] bool mount(FFileSystem* fileSystem, const String& scheme, const String& key);
    // The key is the ID's 32 hexadecimal digits; false for an invalid ID.
    [[nodiscard]] bool mountWithID(FFileSystem* fileSystem, const String& scheme, const FUID& id);
    [[nodiscard]] IPtr<ArchiveEntry> lookup(const String& key) const;
    [[nodiscard]] bool hasKey(const String& key) const;
    // The URL's mount key is mounted.
    [[nodiscard]] bool hasKeyInText(const String& text) const;
    [[nodiscard]] bool isMounted(FPath* path) const;
    // Undoes one mount of the entry with the scheme whose key is the ID; the entry goes when that
    // was its last mount, or with force. True when it went.
    [[nodiscard]] bool unmountByID(const String& scheme, const FUID& id, bool force);
    // Removes the entry holding exactly this file system.
    [[nodiscard]] bool unmountFileSystem(FFileSystem* fileSystem);
    // Unmounts (FRemovableFileSystem::unmount) and removes every removable file system that is
    // mounted once and has no stream open.
    void purge();
    // Adds a folder path scheme "://" key for every mounted archive except "vfs" ones, in mount
    // order. The container must adopt or share its elements; one that holds none gets nothing.
    void listMounted(CmContainer& container) const;

    // --- URLs.
    [[nodiscard]] static bool getScheme(FPath* path, String& scheme);
    [[nodiscard]] static bool getSchemeOfText(const String& text, String& scheme);
    // The key the path's archive is mounted under: upper-cased for the scheme form, the archive
    // file's path (case kept) for "vfs".
    [[nodiscard]] static bool getArchiveKey(FPath* path, String& key);
    [[nodiscard]] static bool getMountKey(const String& text, String& key);
    [[nodiscard]] static bool getVfsArchivePath(const String& text, String& archivePath);
    // The file system serving the path, with a reference for the caller; a "vfs" archive is
    // opened and mounted on first use. Null when there is none.
    [[nodiscard]] IPtr<FFileSystem> resolve(FPath* path);
    // The path inside the archive, kind kept: the whole URL for "vfs", else the text after the
    // volume name ("/" at least). Null when the path is no archive URL.
    [[nodiscard]] static IPtr<FPath> getInnerPath(FPath* path);
    // scheme "://" key (getArchiveKey); "file://" for the scheme "file".
    [[nodiscard]] static bool getVolumeName(FPath* path, String& name);
    // A folder path scheme "://" key for a mounted key.
    [[nodiscard]] IPtr<FNPath> getMountedPath(const String& key) const;
    // Walks a folder inside a mounted archive; the paths it gives are archive URLs (scheme "://"
    // key as mounted, then the inner path). Null when the archive is not mounted.
    [[nodiscard]] IPtr<FFileIterator> createIterator(FPath* path);
    [[nodiscard]] static bool isArchiveUrl(FPath* path);
    [[nodiscard]] static bool isArchiveUrlText(const String& text);
    // Scheme and key with nothing or one "/" after them.
    [[nodiscard]] static bool isArchiveRoot(const String& text);
    // Anything but a "vfs" path to an "aaf" or "mxf" file.
    [[nodiscard]] static bool isBrowsableUrl(FPath* path);
    [[nodiscard]] bool isRemovableUrl(FPath* path);
    // Opens the archive file through the first "VirtualFileSystem" component that reads its
    // type; null when none does or it fails.
    [[nodiscard]] static IPtr<FFileSystemAdapter> openWithPlugin(FPath* path);

    // A second table sharing the entries, with a lock of its own.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    // Callers hold the lock.
    [[nodiscard]] IPtr<ArchiveEntry> findEntry(const String& key) const;
    [[nodiscard]] bool mountLocked(FFileSystem* fileSystem, const String& scheme, const String& key);
    [[nodiscard]] IPtr<FFileSystem> resolveVfs(const String& key);

    mutable std::recursive_mutex m_mutex;
    std::vector<IPtr<ArchiveEntry>> m_entries;
    static inline std::atomic<FArchiveManager*> s_instance = nullptr;
};
