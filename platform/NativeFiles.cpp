/*
 * Wraps Linux file calls so that success or failure comes back as a plain value: a bool, an
 * optional, a count or an errno value. The code keeps no state of its own; a descriptor from
 * openDescriptor belongs to the caller, who passes it to the other descriptor functions and ends
 * with closeDescriptor. Replacing a file durably takes an order of calls: write the new file,
 * syncDescriptor, renameReplacing, then syncFolder on the folder that holds it.
 */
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
    // EEXIST is no failure yet: something already has the name, and the checks below decide
    // whether it will do.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // lstat does not follow a link, so a link under this name fails the folder test even when it
    // leads to a folder.
    struct stat info { };
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // A folder of the user's own with wider permissions is narrowed: 0755 leaves 0055 under the
    // mask, so it is set to 0700.
    return (info.st_mode & 0077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

ItemStatus::Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return ItemStatus::Kind::File;
    if (S_ISDIR(mode))
        return ItemStatus::Kind::Folder;
    return S_ISLNK(mode) ? ItemStatus::Kind::Link : ItemStatus::Kind::Other;
}

} // namespace

std::optional<ItemStatus> examineItem(const char* path, Links links)
{
    struct stat info { };
    if (!path || (links == Links::Follow ? ::stat(path, &info) : ::lstat(path, &info)) != 0)
        return std::nullopt;
    // The mask drops the file type and keeps the set-id and sticky bits: 0100644 becomes 0644.
    return ItemStatus { kindOf(info.st_mode), std::int64_t(info.st_size), std::uint32_t(info.st_mode & 07777),
        std::uint32_t(info.st_uid), std::uint32_t(info.st_gid) };
}

// Works from the status alone and asks the system nothing more about the item. One class that
// grants writing is enough, and the ids compared are the real ones, not the effective ones.
bool isWritableByCaller(const ItemStatus& status)
{
    if (status.permissions & S_IWOTH)
        return true;
    if ((status.permissions & S_IWGRP) && ::getgid() == status.group)
        return true;
    return (status.permissions & S_IWUSR) && ::getuid() == status.owner;
}

bool setOwnerWritable(const char* path, bool writable)
{
    const std::optional<ItemStatus> status = examineItem(path, Links::Follow);
    if (!status)
        return false;
    // chmod replaces the whole mode, so the other bits are carried over: 0444 becomes 0644 when
    // writable, and 0644 becomes 0444 when not. Both calls follow links, so the bits read and the
    // bits set are the same item's.
    const mode_t mode = writable ? (status->permissions | S_IWUSR) : (status->permissions & ~mode_t(S_IWUSR));
    return ::chmod(path, mode) == 0;
}

bool canOpenForReading(const char* path)
{
    std::FILE* file = std::fopen(path, "re");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// statx is used because plain stat has no birth time; its returned mask tells whether the file
// system supplied one. Links are followed.
std::optional<ItemTimes> itemTimes(const char* path)
{
    struct statx info { };
    if (::statx(AT_FDCWD, path, 0, STATX_MTIME | STATX_BTIME | STATX_CTIME, &info) != 0)
        return std::nullopt;
    // Not every file system keeps a birth time; the last status change is the nearest it has.
    const std::int64_t birth = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec;
    return ItemTimes { info.stx_mtime.tv_sec, birth };
}

std::string resolvedPath(const char* path)
{
    // Given no buffer, realpath allocates the result with malloc, so free must release it.
    std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path, nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool removeFile(const char* path)
{
    return ::unlink(path) == 0;
}

bool makeFolder(const char* path)
{
    return ::mkdir(path, 0777) == 0;
}

bool removeFolder(const char* path)
{
    return ::rmdir(path) == 0;
}

bool changeCurrentFolder(const char* path)
{
    return ::chdir(path) == 0;
}

int writeNewFile(const char* path, const std::string& content, std::uint32_t permissions)
{
    const int descriptor = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(permissions));
    if (descriptor < 0)
        return errno;
    // One write must take everything; a short count is a failure too. Empty content writes 0 of 0
    // bytes and succeeds.
    const bool written = ::write(descriptor, content.data(), content.size()) == ssize_t(content.size());
    // The close counts towards the result because some file systems report a failed write only
    // then.
    const bool closed = ::close(descriptor) == 0;
    if (written && closed)
        return 0;
    ::unlink(path);
    // Failures after the open share this one value; errno may by now come from the close or the
    // unlink.
    return EIO;
}

int openDescriptor(const char* path, bool write, bool create, int* error)
{
    const int flags = (write ? O_RDWR : O_RDONLY) | (create ? O_CREAT : 0) | O_CLOEXEC;
    const int descriptor = ::open(path, flags, 0666);
    if (descriptor < 0 && error)
        *error = errno;
    return descriptor;
}

std::FILE* openBufferedFile(const char* path, const char* mode, int bufferBytes, int* error)
{
    const std::string closingOnExec = std::string(mode) + "e";
    std::FILE* file = std::fopen(path, closingOnExec.c_str());
    if (!file) {
        if (error)
            *error = errno;
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IOFBF, std::size_t(bufferBytes));
    return file;
}

// The count may be smaller than asked for, and 0 means the end of the file. A negative count must
// not be passed: it would turn into a huge size.
std::int64_t readDescriptor(int descriptor, void* buffer, std::int32_t count)
{
    return ::read(descriptor, buffer, std::size_t(count));
}

// Fewer bytes than asked for may be written without an error, so the caller has to compare the
// count and go on with the rest.
std::int64_t writeDescriptor(int descriptor, const void* buffer, std::int32_t count)
{
    return ::write(descriptor, buffer, std::size_t(count));
}

std::int64_t seekDescriptor(int descriptor, std::int64_t position, int whence)
{
    return ::lseek(descriptor, off_t(position), whence);
}

bool truncateDescriptor(int descriptor, std::int64_t length)
{
    return ::ftruncate(descriptor, off_t(length)) == 0;
}

int syncDescriptor(int descriptor)
{
    return ::fsync(descriptor) == 0 ? 0 : errno;
}

int closeDescriptor(int descriptor)
{
    // Linux releases the descriptor even when the close is interrupted.
    return ::close(descriptor) == 0 || errno == EINTR ? 0 : errno;
}

std::int64_t descriptorSize(int descriptor)
{
    struct stat info { };
    return ::fstat(descriptor, &info) == 0 ? std::int64_t(info.st_size) : -1;
}

std::int64_t reserveFileSpace(int descriptor, std::int64_t offset, std::int64_t length)
{
    // fallocate reports only success or failure, so success stands for the full length.
    return ::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, offset, length) == 0 ? length : 0;
}

void dropFileCache(int descriptor)
{
    // Offset 0 with length 0 covers the file to its end. Pages not yet written to disk stay
    // cached, so a syncDescriptor beforehand lets more of them go.
    static_cast<void>(::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED));
}

std::int32_t volumeBlockSize(int descriptor)
{
    struct statfs info { };
    return ::fstatfs(descriptor, &info) == 0 ? std::int32_t(info.f_bsize) : 0;
}

int renameWithoutReplacing(const char* from, const char* to)
{
    // The kernel tests for the destination and renames in one step; a separate test first would
    // leave a gap in which another process could create it.
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// Both paths must lie on one mounted file system; otherwise the result is EXDEV and nothing is
// moved.
int renameReplacing(const char* from, const char* to)
{
    return ::rename(from, to) == 0 ? 0 : errno;
}

int syncFolder(const char* folder)
{
    const int descriptor = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    // The errno value is taken before the close, which could overwrite it.
    const int result = ::fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return result;
}

// Inode numbers are unique only within one device, so both are compared. A descriptor that cannot
// be examined gives false.
bool isSameFile(int first, int second)
{
    struct stat a { };
    struct stat b { };
    return ::fstat(first, &a) == 0 && ::fstat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string errorName(int error)
{
    if (const char* name = ::strerrorname_np(error))
        return name;
    // The one-character string is extended by the number: 9999 gives "E9999".
    std::string unnamed(1, 'E');
    return unnamed.append(std::to_string(error));
}

// Names are added to what the vector already holds, in the order the system lists them, which is
// not sorted.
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
    // The first variable that gives a folder settles the base; if the private folder cannot be had
    // there, the later choices are not tried.
    std::string base = absoluteFolderVariable("XDG_RUNTIME_DIR");
    if (base.empty()) {
        base = absoluteFolderVariable("XDG_CACHE_HOME");
        if (base.empty()) {
            const std::string home = homeFolder();
            if (home.empty())
                return {};
            base = home + "/.cache";
            // The result may be ignored: if the cache folder is still missing, making the folder
            // inside it fails and the answer is empty.
            static_cast<void>(::mkdir(base.c_str(), 0700));
        }
    }
    const std::string folder = base + "/TemporaryItems";
    return ensurePrivateFolder(folder) ? folder : std::string();
}

} // namespace Platform
