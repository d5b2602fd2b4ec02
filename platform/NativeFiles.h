#pragma once

#include "platform/PlatformApi.h"

#include <cstdint>
#include <string>
#include <vector>

// The file-system services the native file layer needs beyond plain POSIX calls, as they stand on
// Linux. Each answers a result the caller can act on; errno values are this system's.
namespace Platform {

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
