#pragma once

#include "platform/PlatformApi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The volumes the system has mounted, as Linux lists them in /proc/self/mountinfo, and what can be
// asked of the volume that holds a path.
namespace Platform {

struct MountedVolume {
    // Escapes ("\040" for a blank) already undone.
    std::string mountPoint;
    std::string fileSystemType;
    // The device or server it comes from ("/dev/sda1", "server:/export", "proc").
    std::string source;
};

// The mounts of a mountinfo text in mount order; lines that cannot be read are left out.
[[nodiscard]] PLATFORM_API std::vector<MountedVolume> parseMountInfo(const std::string& text);
// The mounts of this process in mount order; empty when the table cannot be read.
[[nodiscard]] PLATFORM_API std::vector<MountedVolume> readMountTable();

// The block device (a "/dev/..." source) is one the system marks removable; false for anything
// else.
[[nodiscard]] PLATFORM_API bool isRemovableDevice(const std::string& source);
// The whole disk a block device lies on: "sda" for "sda1", "nvme0n1" for "nvme0n1p2", the name
// itself for a whole disk; empty when the system knows no such block device.
[[nodiscard]] PLATFORM_API std::string wholeDiskOf(const std::string& deviceName);

struct VolumeSpace {
    std::uint64_t freeBytes; // what an unprivileged user may still write
    std::uint64_t totalBytes;
};
// Nothing when the volume cannot be examined.
[[nodiscard]] PLATFORM_API std::optional<VolumeSpace> volumeSpace(const char* path);
// The volume's file-system type number (statfs f_type: 0xEF53 for ext2 to ext4, 0x4D44 for FAT).
[[nodiscard]] PLATFORM_API std::optional<std::int64_t> fileSystemMagic(const char* path);

} // namespace Platform
