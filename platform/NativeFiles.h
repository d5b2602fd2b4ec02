#pragma once

#include "platform/PlatformApi.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The file-system services the native file layer needs beyond plain POSIX calls, as they stand on
// Linux. Each answers a result the caller can act on; errno values are this system's.
namespace Platform {

// --- Items by path.

// What the system reports of an item.
struct ItemStatus {
    enum class Kind { File, Folder, Link, Other };
    Kind kind;
    std::int64_t sizeBytes;
    std::uint32_t permissions; // the mode's permission bits
    std::uint32_t owner;
    std::uint32_t group;
};
// Follow: a link answers for its target (stat). Examine: a link answers as itself (lstat).
enum class Links { Follow, Examine };
// Nothing when the item cannot be examined.
[[nodiscard]] PLATFORM_API std::optional<ItemStatus> examineItem(const char* path, Links links);
// The caller may write the item, by its permission bits: others, then the caller's real group, then
// its real user as the owner.
[[nodiscard]] PLATFORM_API bool isWritableByCaller(const ItemStatus& status);
// Sets or clears the owner's write permission; whether it was changed.
[[nodiscard]] PLATFORM_API bool setOwnerWritable(const char* path, bool writable);
// The item (a folder too) opens for reading.
[[nodiscard]] PLATFORM_API bool canOpenForReading(const char* path);
// The local times, in seconds since 1970 UTC, of the last content change and of the birth (the
// last status change where the file system keeps no birth time).
struct ItemTimes {
    std::int64_t modifiedUnix;
    std::int64_t createdUnix;
};
[[nodiscard]] PLATFORM_API std::optional<ItemTimes> itemTimes(const char* path);
// The absolute path of the item with every link resolved; empty when it cannot be.
[[nodiscard]] PLATFORM_API std::string resolvedPath(const char* path);
// unlink, mkdir (mode 0777 before the umask), rmdir, chdir: whether they succeeded.
[[nodiscard]] PLATFORM_API bool removeFile(const char* path);
[[nodiscard]] PLATFORM_API bool makeFolder(const char* path);
[[nodiscard]] PLATFORM_API bool removeFolder(const char* path);
[[nodiscard]] PLATFORM_API bool changeCurrentFolder(const char* path);
// Makes the file, refusing an existing one, and writes the content: 0, EEXIST when the name is
// taken, or the errno value of the failure (the file is then removed again).
[[nodiscard]] PLATFORM_API int writeNewFile(const char* path, const std::string& content, std::uint32_t permissions);

// --- Open files.

// A descriptor (close-on-exec) for reading, or reading and writing; with create, made when missing
// (mode 0666 before the umask) and never truncated. -1 with *error set when it cannot be opened.
[[nodiscard]] PLATFORM_API int openDescriptor(const char* path, bool write, bool create, int* error);
// A C library handle with a full buffer of bufferBytes: mode "rb", "rb+", "wb" or "wb+" (close-on-
// exec added). Null with *error set when it cannot be opened.
[[nodiscard]] PLATFORM_API std::FILE* openBufferedFile(const char* path, const char* mode, int bufferBytes, int* error);
// read, write, lseek and ftruncate of a descriptor: the count or position, -1 with errno set.
[[nodiscard]] PLATFORM_API std::int64_t readDescriptor(int descriptor, void* buffer, std::int32_t count);
[[nodiscard]] PLATFORM_API std::int64_t writeDescriptor(int descriptor, const void* buffer, std::int32_t count);
// whence as lseek's (SEEK_SET, SEEK_CUR, SEEK_END).
[[nodiscard]] PLATFORM_API std::int64_t seekDescriptor(int descriptor, std::int64_t position, int whence);
[[nodiscard]] PLATFORM_API bool truncateDescriptor(int descriptor, std::int64_t length);
// fsync: 0 or the errno value.
[[nodiscard]] PLATFORM_API int syncDescriptor(int descriptor);
// close: 0 or the errno value; the descriptor is gone either way.
[[nodiscard]] PLATFORM_API int closeDescriptor(int descriptor);
// The size of the open file; -1 when it cannot be had.
[[nodiscard]] PLATFORM_API std::int64_t descriptorSize(int descriptor);

// Reserves length bytes of disk space from offset on without changing the file's size
// (fallocate with FALLOC_FL_KEEP_SIZE). The bytes reserved: length, or 0 when the file system
// refuses.
[[nodiscard]] PLATFORM_API std::int64_t reserveFileSpace(int descriptor, std::int64_t offset, std::int64_t length);
// Asks the system to keep no cache of the file's pages (there is no per-descriptor switch here:
// the pages are dropped as advice). Harmless when it is not followed.
PLATFORM_API void dropFileCache(int descriptor);
// The block size of the volume the descriptor lies on; 0 when unknown.
[[nodiscard]] PLATFORM_API std::int32_t volumeBlockSize(int descriptor);
// Renames, refusing to replace an existing destination: 0 or the errno value (EEXIST when the
// destination exists).
[[nodiscard]] PLATFORM_API int renameWithoutReplacing(const char* from, const char* to);
// Renames in one step, replacing the destination when it exists (the way a file is replaced
// safely: a reader sees the old file or the new one, never a part): 0 or the errno value.
[[nodiscard]] PLATFORM_API int renameReplacing(const char* from, const char* to);
// Makes the folder's entries (a rename or a new file in it) durable: 0 or the errno value.
[[nodiscard]] PLATFORM_API int syncFolder(const char* folder);
// Both descriptors are open on one item (device and inode equal), whatever names led to them.
[[nodiscard]] PLATFORM_API bool isSameFile(int first, int second);
// The symbolic name of an errno value ("ENOENT"); "E<number>" for a value the system has no name
// for.
[[nodiscard]] PLATFORM_API std::string errorName(int error);
// The names in a folder, "." and ".." left out; false when it cannot be listed.
[[nodiscard]] PLATFORM_API bool listFolder(const char* folder, std::vector<std::string>& names);
// The user's private folder for temporary items, made with mode 0700 when missing (and refused
// when it exists but belongs to someone else or others may enter it): under $XDG_RUNTIME_DIR,
// else $XDG_CACHE_HOME, else ~/.cache, never a shared folder. Empty when none can be had.
[[nodiscard]] PLATFORM_API std::string temporaryItemsFolder();

} // namespace Platform
