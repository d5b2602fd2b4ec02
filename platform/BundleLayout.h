#pragma once

#include "platform/PlatformApi.h"

#include <string>
#include <string_view>

namespace Platform {

// A bundle is a folder NAME.bundle holding Contents/Linux/NAME.so (its binary) and
// Contents/Resources/. The file of the bundle's binary, whether or not it exists; NAME is the
// folder's last name without ".bundle". Empty for an empty path.
[[nodiscard]] PLATFORM_API std::string bundleExecutablePath(std::string_view bundleFolder);

// The bundle folder of a bundle's binary: the path without its last three names (the binary, its
// Linux folder, Contents), without a trailing "/". A path of fewer names ends at the root "/";
// empty for an empty or relative path.
[[nodiscard]] PLATFORM_API std::string bundleFolderOfExecutable(std::string_view executable);

} // namespace Platform
