/*
 * Finds the volume an item lies on, describes it, and tells listeners when volumes come and go.
 * Most path queries resolve the item's real place first and then search a newly read mount table
 * or ask the system about that place. An item that does not exist yet is judged by its folder, so
 * a planned file can be placed too. Kind, space and name treat archives as volumes of their own
 * and settle them before any mount is looked up. Listeners receive posted messages, and removing
 * one also withdraws what still waits for it.
 */
#include "files/filesystem/FNFileSystem.h"

#include "files/detail/PathRoute.h"
#include "files/filesystem/detail/Messaging.h"
#include "files/filesystem/detail/MountedVolumes.h"
#include "files/paths/FNPath.h"

#include "core/text/String.h"
#include "core/text/TranslatedString.h"
#include "objects/CmContainer.h"
#include "platform/NativeFiles.h"

#include <algorithm>
#include <cstring>
#include <string_view>

// Volumes of the native file system: the system's mounts and the mounted archives.

namespace {

using Files::detail::PathRoute;
namespace MountedVolumes = Files::detail::MountedVolumes;

const TranslatedString hardDiskName(u"Harddisk");
const TranslatedString removableName(u"Removable Drive");
const TranslatedString opticalDiscName(u"Compact Disc");
const TranslatedString networkName(u"Network Drive");

constexpr std::uint64_t kUnknownFreeBytes = 0x7FFFFFFF;
// statfs type of FAT volumes, whose files stay below 4 GB.
constexpr std::int64_t kFatMagic = 0x4D44;

// The item's absolute text with every link resolved; for an item that does not exist, its
// folder's. Empty when neither can be found.
std::string existingItemText(FPath* path)
{
    const IPtr<FNPath> native = PathRoute(path).native();
    if (!native)
        return {};
    auto copy = makeObject<FNPath>(*native);
    // Works on a copy because ascend changes the path. Only one level is climbed: for a missing
    // /data/new/a.txt the text resolved next is /data/new.
    if (!nativeFileSystem().fileExists(copy.get()) && !copy->ascend())
        return {};
    const std::string posix = copy->getPosixText();
    return posix.empty() ? std::string() : Platform::resolvedPath(posix.c_str());
}

std::optional<Platform::MountedVolume> volumeOf(FPath* path)
{
    const std::string item = existingItemText(path);
    if (item.empty())
        return std::nullopt;
    // Links had to be resolved before this search, since a link on one volume may lead to an item
    // on another. The table is read on every call, so recent mounts count.
    return MountedVolumes::holding(Platform::readMountTable(), item);
}

IPtr<FNPath> folderPath(const std::string& posix)
{
    auto folder = makeObject<FNPath>(FPath::kFolder);
    if (!folder->setSystemPath(posix.c_str()))
        return {};
    // The kind is set again after the text, so the result is a folder whatever setSystemPath left
    // there.
    folder->setKind(FPath::kFolder);
    return folder;
}

bool isFolder(const std::string& posix)
{
    const auto status = Platform::examineItem(posix.c_str(), Platform::Links::Follow);
    return status && status->kind == Platform::ItemStatus::Kind::Folder;
}

// kHiddenVolumesOnly is compared as a whole value, not as a set of bits. With other masks one
// shared bit is enough.
bool takesKind(std::int32_t mask, std::int32_t kind)
{
    return mask == FNFileSystem::kHiddenVolumesOnly ? kind == FNFileSystem::kVolumeHidden : (mask & kind) != 0;
}

// "sda1" for a volume on /dev/sda1.
std::string deviceNameOf(const Platform::MountedVolume& volume)
{
    static constexpr std::string_view kDevices = "/dev/";
    // A source such as "tmpfs" has no device and gives an empty text, which the disk name methods
    // turn into false. "/dev/mapper/root" keeps its inner part as "mapper/root".
    if (volume.source.compare(0, kDevices.size(), kDevices) != 0)
        return {};
    return volume.source.substr(kDevices.size());
}

} // namespace

void FNFileSystem::getVolumes(CmContainer& container, std::int32_t kindMask)
{
    // The special mask is ruled out before its bits are looked at, as they could otherwise ask for
    // archives.
    if (kindMask != kHiddenVolumesOnly && (kindMask & kVolumeArchive))
        Files::detail::ArchiveRoute::listMounted(container);
    for (const Platform::MountedVolume& volume : MountedVolumes::visible(Platform::readMountTable())) {
        // A bind mount can put a single file into the table, and such an entry has no folder to
        // offer as a root.
        if (!takesKind(kindMask, MountedVolumes::kindOf(volume)) || !isFolder(volume.mountPoint))
            continue;
        if (IPtr<FNPath> root = folderPath(volume.mountPoint))
            static_cast<void>(container.add(root.get())); // a container that takes nothing gets nothing
    }
}

std::int32_t FNFileSystem::getVolumeKind(FPath* path)
{
    if (PathRoute(path).isArchive())
        return kVolumeArchive;
    const auto volume = volumeOf(path);
    // An item whose volume cannot be found counts as hidden, the same kind a hidden mount has.
    return volume ? MountedVolumes::kindOf(*volume) : kVolumeHidden;
}

const char16_t* FNFileSystem::getVolumeKindName(std::int32_t kind)
{
    switch (kind) {
    case kVolumeHardDisk:
        return hardDiskName.get();
    case kVolumeRemovable:
        return removableName.get();
    case kVolumeOpticalDisc:
        return opticalDiscName.get();
    case kVolumeNetwork:
        return networkName.get();
    default:
        // Archive and hidden volumes have no name here either, so callers must be ready for null.
        return nullptr;
    }
}

IPtr<FNPath> FNFileSystem::getVolumeRoot(FPath* path)
{
    const auto volume = volumeOf(path);
    return volume ? folderPath(volume->mountPoint) : nullptr;
}

bool FNFileSystem::getVolumeSpace(FPath* path, std::uint64_t& freeBytes, std::uint64_t* totalBytes)
{
    // Cleared first, so the archive and failure exits below both leave a total of 0.
    if (totalBytes)
        *totalBytes = 0;
    if (PathRoute(path).isArchive()) {
        // An archive answers with success and no free space, so it never seems to have room.
        freeBytes = 0;
        return true;
    }
    const std::string item = existingItemText(path);
    const auto space = item.empty() ? std::nullopt : Platform::volumeSpace(item.c_str());
    if (!space) {
        // On failure the free space is set to just under 2 GB, not to 0; only the false result
        // tells this from a measured value.
        freeBytes = kUnknownFreeBytes;
        return false;
    }
    freeBytes = space->freeBytes;
    if (totalBytes)
        *totalBytes = space->totalBytes;
    return true;
}

std::int32_t FNFileSystem::getVolumeFileSystemID(FPath* path)
{
    const std::string item = existingItemText(path);
    const auto magic = item.empty() ? std::nullopt : Platform::fileSystemMagic(item.c_str());
    // The value is cut to 32 bits and read as signed, so a type with the top bit set, such as
    // 0x9123683E, comes out negative. 0 means unknown.
    return magic ? std::int32_t(std::uint32_t(*magic)) : 0;
}

bool FNFileSystem::getBsdDiskName(FPath* path, String& name)
{
    const auto volume = volumeOf(path);
    const std::string device = volume ? deviceNameOf(*volume) : std::string();
    return !device.empty() && name.fromUtf8(device.c_str());
}

bool FNFileSystem::getWholeDiskName(FPath* path, String& name)
{
    const auto volume = volumeOf(path);
    // The system knows which disk a partition lies on; its names follow no single pattern.
    const std::string disk = volume ? Platform::wholeDiskOf(deviceNameOf(*volume)) : std::string();
    return !disk.empty() && name.fromUtf8(disk.c_str());
}

bool FNFileSystem::wholeDiskName(const ConstString& text, String& name)
{
    // The view below looks into this copy, so it stays valid while name is changed, even if text
    // and name share storage.
    String copy(text);
    const std::u16string_view chars(copy.text16(), std::size_t(copy.length()));
    name.assign(text);
    if (chars.empty() || chars.front() == u'/')
        return true;
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const auto firstDigit = std::find_if(chars.begin(), chars.end(), isDigit);
    // The name ends after its first run of digits: in "disk0s2" the run is at index 4 and ends at
    // 5, which leaves "disk0". Without digits both searches reach the end and nothing is cut.
    const auto runEnd = std::find_if_not(firstDigit, chars.end(), isDigit);
    name.remove(std::int32_t(runEnd - chars.begin()));
    return true;
}

bool FNFileSystem::lacksLargeFileSupport(FPath* path)
{
    const std::string posix = PathRoute(path).posix();
    if (posix.empty())
        return false;
    const auto magic = Platform::fileSystemMagic(posix.c_str());
    // A type that cannot be read counts as lacking support, while a path without native text was
    // already answered with false.
    return !magic || *magic == kFatMagic;
}

bool FNFileSystem::getVolumeName(FPath* path, String& name)
{
    if (PathRoute(path).isArchive())
        return Files::detail::ArchiveRoute::volumeName(path, name);
    const auto volume = volumeOf(path);
    if (!volume)
        return false;
    const std::string& mountPoint = volume->mountPoint;
    // "/media/usb" gives "usb". The root needs its own case because nothing follows its slash. The
    // substring is a temporary that lives only to the end of this statement, so the conversion has
    // to happen within it.
    return name.fromUtf8(mountPoint == "/" ? "/" : mountPoint.substr(mountPoint.rfind('/') + 1).c_str());
}

bool FNFileSystem::isBrowsable(FPath* path)
{
    return Files::detail::ArchiveRoute::isBrowsable(path);
}

bool FNFileSystem::addVolumeListener(CmObject* listener)
{
    if (!listener)
        return false;
    // Duplicates are not filtered: a listener added twice gets each event twice and has to be
    // removed twice.
    m_volumeListeners.push_back(listener);
    return true;
}

bool FNFileSystem::removeVolumeListener(CmObject* listener)
{
    const auto found = std::find(m_volumeListeners.begin(), m_volumeListeners.end(), listener);
    if (found == m_volumeListeners.end())
        return false;
    m_volumeListeners.erase(found);
    // Events posted before and not yet delivered would reach an object that may go now.
    if (IPtr<IMessenger> messenger = Files::detail::Messaging::messenger()) {
        for (const char* event : { kVolumeMounted, kVolumeUnmounted })
            if (IPtr<IMessage2> message = Files::detail::Messaging::newMessage(event))
                messenger->cancel(listener, message.get());
    }
    return true;
}

bool FNFileSystem::postVolumeEvent(const char* event, FPath* rootPath)
{
    if (!event || (std::strcmp(event, kVolumeMounted) != 0 && std::strcmp(event, kVolumeUnmounted) != 0))
        return false;
    IPtr<IMessenger> messenger = Files::detail::Messaging::messenger();
    // Having no messenger is not a failure; false is kept for an event other than the two known
    // ones.
    if (!messenger)
        return true;
    for (CmObject* listener : m_volumeListeners) {
        // Each listener gets a message of its own: a receiver may change what it is handed.
        IPtr<IMessage2> message = Files::detail::Messaging::newMessage(event);
        // If no message can be made the remaining listeners are passed over, and the result is
        // still true.
        if (!message)
            break;
        // Without a root path the attribute is absent from the message, so a receiver cannot count
        // on it.
        if (rootPath)
            static_cast<void>(message->setUnknown(kRootPathAttribute, static_cast<FObject*>(rootPath))); // kResultOk
        messenger->post(listener, message.take());
    }
    return true;
}
