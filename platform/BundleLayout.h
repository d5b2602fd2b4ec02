#pragma once

#include "platform/PlatformApi.h"

#include <string>
#include <string_view>

namespace Platform {

// A bundle is a folder NAME.bundle holding Contents/Linux/NAME.so (its binary) and
// Contents/Resources/. The file of the bundle's binary, whether or not it exists; NAME is the
// folder's last name without ".bundle". Empty for an empty path.
[[nodiscard]] PLATFORM_API std::string bundleExecutablePath(std::string_view bundleFolder);

} // namespace Platform
