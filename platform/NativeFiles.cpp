#include "platform/NativeFiles.h"

#include "platform/HomeFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace Platform {
namespace {

// A folder that is ours alone: made 0700 when missing, refused when someone else owns it or
// others can enter it.
bool ensurePrivateFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info { };
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 0077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

} // namespace

std::int64_t reserveFileSpace(int descriptor, std::int64_t offset, std::int64_t length)
{
    return ::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, offset, length) == 0 ? length : 0;
}

void dropFileCache(int descriptor)
{
    static_cast<void>(::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED));
}

std::int32_t volumeBlockSize(int descriptor)
{
    struct statfs info { };
    return ::fstatfs(descriptor, &info) == 0 ? std::int32_t(info.f_bsize) : 0;
}

int renameWithoutReplacing(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

std::string errorName(int error)
{
    if (const char* name = ::strerrorname_np(error))
        return name;
    std::string unnamed(1, 'E');
    return unnamed.append(std::to_string(error));
}

bool listFolder(const char* folder, std::vector<std::string>& names)
{
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder), &::closedir);
    if (!listing)
        return false;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return true;
}

std::string temporaryItemsFolder()
{
    std::string base = absoluteFolderVariable("XDG_RUNTIME_DIR");
    if (base.empty()) {
        base = absoluteFolderVariable("XDG_CACHE_HOME");
        if (base.empty()) {
            const std::string home = homeFolder();
            if (home.empty())
                return {};
            base = home + "/.cache";
            static_cast<void>(::mkdir(base.c_str(), 0700));
        }
    }
    const std::string folder = base + "/TemporaryItems";
    return ensurePrivateFolder(folder) ? folder : std::string();
}

} // namespace Platform
