#pragma once

#include "platform/MountTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Files::detail {

// The system's mounts as volumes.
namespace MountedVolumes {

// The volume kind (FNFileSystem::kVolume...) of a mount: hidden for the system's own file systems
// (proc, sysfs, tmpfs, cgroup...), network for remote ones, removable for a removable disk or a
// mount below /media or /run/media, hard disk otherwise.
[[nodiscard]] std::int32_t kindOf(const Platform::MountedVolume& volume);
// The mounts as they are seen now, in mount order: of several mounts on one point, the last.
[[nodiscard]] std::vector<Platform::MountedVolume> visible(const std::vector<Platform::MountedVolume>& mounts);
// The visible mount holding an absolute path with every link resolved: the one with the longest
// mount point that is the path or one of its folders.
[[nodiscard]] std::optional<Platform::MountedVolume> holding(
    const std::vector<Platform::MountedVolume>& mounts, const std::string& resolvedPath);

} // namespace MountedVolumes

} // namespace Files::detail
