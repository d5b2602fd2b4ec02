#include "files/filesystem/FNFileSystem.h"

#include "files/detail/PathRoute.h"
#include "files/paths/FNPath.h"

#include "core/text/String.h"
#include "core/text/TranslatedString.h"
#include "objects/CmDate.h"
#include "objects/CmTime.h"
#include "platform/LocalTimeZone.h"
#include "platform/NativeFiles.h"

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
    const Files::detail::PathRoute route(path);
    if (route.isArchive())
        return route.isMountedArchive() && route.archiveSystem()->getFileTimes(route.innerPath(), modified, created);
    const std::string posix = route.posix();
    const std::optional<Platform::ItemTimes> times = posix.empty() ? std::nullopt : Platform::itemTimes(posix.c_str());
    CmTime modifiedTime;
    CmTime createdTime;
    if (!times || !toLocalTime(times->modifiedUnix, modifiedTime) || !toLocalTime(times->createdUnix, createdTime))
        return false;
    modified.setSeconds(modifiedTime.getSeconds());
    created.setSeconds(createdTime.getSeconds());
    return true;
}

bool FNFileSystem::isHidden(FPath* path)
{
    if (!path || !path->isVisible())
        return true;
    const Files::detail::PathRoute route(path);
    if (route.isArchive() || !path->isTypeOf(FNPath::kClassName))
        return false;
    // As file managers here see it: a name beginning with "." is hidden, and so is an item that
    // is not there to be shown.
    const std::string posix = route.posix();
    return path->getName().isCharAt(0, u'.') || posix.empty()
        || !Platform::examineItem(posix.c_str(), Platform::Links::Examine);
}

bool FNFileSystem::getFileSizeText(FPath* path, String& text, std::int32_t largestUnit)
{
    const std::int64_t size = getFileSize(path);
    if (size < 1)
        return false;
    static const TranslatedString* const units[] = { &bytesUnit, &kilobytesUnit, &megabytesUnit, &gigabytesUnit };
    const bool limited = largestUnit >= kBytes && largestUnit <= kGigabytes;
    double value = double(size);
    std::int32_t unit = kBytes;
    while (value > 1024 && unit < kGigabytes && (!limited || unit < largestUnit)) {
        value /= 1024;
        ++unit;
    }
    text.format(u"%.3f %s", value, units[unit - 1]->get());
    return true;
}
