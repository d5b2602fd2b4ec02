/*
 * Sorts mounts into volume kinds and finds the mount a path lies on. The kind comes from the file
 * system type first, then from the mount point and device. The search first reduces the mount
 * table to the visible mounts, then compares mount points with the path as text, which is why the
 * path must be absolute and have its links resolved.
 */
#include "files/filesystem/detail/MountedVolumes.h"

#include "files/filesystem/FNFileSystem.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace Files::detail::MountedVolumes {

namespace {

constexpr std::array<std::string_view, 27> kSystemTypes
    = { "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "ramfs", "cgroup", "cgroup2", "securityfs", "debugfs",
          "tracefs", "pstore", "bpf", "mqueue", "hugetlbfs", "configfs", "fusectl", "binfmt_misc", "autofs", "nsfs",
          "rpc_pipefs", "efivarfs", "selinuxfs", "nfsd", "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs" };
// Types are compared as whole strings, so each FUSE variant needs its own entry; a type found in
// neither table is judged by mount point and device.
constexpr std::array<std::string_view, 14> kNetworkTypes = { "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs",
    "9p", "ceph", "glusterfs", "fuse.glusterfs", "fuse.sshfs", "davfs", "fuse.rclone" };

bool isOneOf(const std::string& type, auto& types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

bool startsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The mount point is the path or one of its folders.
bool holds(const std::string& mountPoint, const std::string& path)
{
    // The root needs its own case: it already ends in the separator, so the check below would look
    // for a second slash and refuse "/home".
    if (mountPoint == "/")
        return startsWith(path, "/");
    // The prefix must end at a folder boundary: "/mnt/a" holds "/mnt/a" and "/mnt/a/x", but not
    // "/mnt/ab", where the next character is "b".
    return startsWith(path, mountPoint) && (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

} // namespace

std::int32_t kindOf(const Platform::MountedVolume& volume)
{
    // Tested before the mount point, so a tmpfs below /media/ is still hidden and a network share
    // there is still network.
    if (isOneOf(volume.fileSystemType, kSystemTypes))
        return FNFileSystem::kVolumeHidden;
    if (isOneOf(volume.fileSystemType, kNetworkTypes))
        return FNFileSystem::kVolumeNetwork;
    if (startsWith(volume.mountPoint, "/media/") || startsWith(volume.mountPoint, "/run/media/")
        || Platform::isRemovableDevice(volume.source))
        return FNFileSystem::kVolumeRemovable;
    return FNFileSystem::kVolumeHardDisk;
}

std::vector<Platform::MountedVolume> visible(const std::vector<Platform::MountedVolume>& mounts)
{
    std::vector<Platform::MountedVolume> seen;
    for (const Platform::MountedVolume& mount : mounts) {
        // A later mount on the same point covers the earlier one.
        std::erase_if(
            seen, [&](const Platform::MountedVolume& earlier) { return earlier.mountPoint == mount.mountPoint; });
        // Appended at the end, so a covered point moves to its later place: mounts on /, /a, /b,
        // /a give /, /b and the second /a.
        seen.push_back(mount);
    }
    return seen;
}

std::optional<Platform::MountedVolume> holding(
    const std::vector<Platform::MountedVolume>& mounts, const std::string& resolvedPath)
{
    std::optional<Platform::MountedVolume> best;
    for (const Platform::MountedVolume& mount : visible(mounts)) {
        // Table order does not matter: for "/mnt/a/x", the mount on "/mnt/a" (6 characters) beats
        // "/" (1) whichever comes first.
        if (holds(mount.mountPoint, resolvedPath) && (!best || mount.mountPoint.size() >= best->mountPoint.size()))
            best = mount;
    }
    return best;
}

} // namespace Files::detail::MountedVolumes
