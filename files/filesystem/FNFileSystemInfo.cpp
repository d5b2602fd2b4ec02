/*
 * Works out an item's modification and creation time in local clock time, and its size as readable
 * text. An item inside an archive has its times asked of that archive's own file system, while a
 * native item is examined with one statx call. The native branch fills local times first and
 * writes the caller's two only when both moments could be converted, so its failures leave them
 * unchanged. The size text starts from getFileSize and moves up one unit at a time.
 */
#include "files/filesystem/FNFileSystem.h"

#include "files/archives/FArchiveManager.h"
#include "files/detail/ArchiveTarget.h"
#include "files/paths/FNPath.h"

#include "core/text/String.h"
#include "core/text/TranslatedString.h"
#include "objects/CmDate.h"
#include "objects/CmTime.h"
#include "platform/LocalTimeZone.h"

#include <fcntl.h>
#include <sys/stat.h>

// Times and size texts of items of the native file system.

namespace {

const TranslatedString bytesUnit(u"Bytes");
const TranslatedString kilobytesUnit(u"KB");
const TranslatedString megabytesUnit(u"MB");
const TranslatedString gigabytesUnit(u"GB");

constexpr std::int32_t kBytes = 1;
constexpr std::int32_t kGigabytes = 4;

// The local clock time of a moment; false when it cannot be placed or lies outside CmTime's range.
bool toLocalTime(std::int64_t unixSeconds, CmTime& time)
{
    const auto local = Platform::getLocalTimeOf(unixSeconds);
    return local
        && time.setLocalTime(CmDate(local->day, local->month, local->year), local->hour, local->minute, local->second);
}

} // namespace

bool FNFileSystem::getFileTimes(FPath* path, CmTime& modified, CmTime& created)
{
    if (FArchiveManager::isArchiveUrl(path)) {
        Files::detail::ArchiveTarget archive = Files::detail::findArchiveTarget(path);
        return archive && archive.fileSystem->getFileTimes(archive.innerPath.get(), modified, created);
    }
    IPtr<FNPath> native = toNativePath(path);
    const std::string posix = native ? native->getPosixText() : std::string();
    // With flags 0 statx follows a symbolic link, so the times are those of the link's target.
    struct statx info { };
    if (posix.empty() || ::statx(AT_FDCWD, posix.c_str(), 0, STATX_MTIME | STATX_BTIME | STATX_CTIME, &info) != 0)
        return false;
    // Not every file system keeps a birth time; the last status change is the nearest it has.
    const std::int64_t birth = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec;
    CmTime modifiedTime;
    CmTime createdTime;
    if (!toLocalTime(info.stx_mtime.tv_sec, modifiedTime) || !toLocalTime(birth, createdTime))
        return false;
    modified.setSeconds(modifiedTime.getSeconds());
    created.setSeconds(createdTime.getSeconds());
    return true;
}

bool FNFileSystem::getFileSizeText(FPath* path, String& text, std::int32_t largestUnit)
{
    const std::int64_t size = getFileSize(path);
    // Empty files and failed size queries end alike here, with text left as it was.
    if (size < 1)
        return false;
    static const TranslatedString* const units[] = { &bytesUnit, &kilobytesUnit, &megabytesUnit, &gigabytesUnit };
    // A largestUnit outside 1 to 4, such as 0, sets no limit of its own; the loop then ends at GB.
    const bool limited = largestUnit >= kBytes && largestUnit <= kGigabytes;
    double value = double(size);
    std::int32_t unit = kBytes;
    // 1536 is divided once and gives "1.500 KB"; 3145728 with largestUnit 2 stops at "3072.000
    // KB".
    while (value > 1024 && unit < kGigabytes && (!limited || unit < largestUnit)) {
        value /= 1024;
        ++unit;
    }
    text.format(u"%.3f %s", value, units[unit - 1]->get());
    return true;
}
