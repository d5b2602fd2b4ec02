#pragma once

#include "platform/PlatformApi.h"

#include <string>

namespace Platform {

// The user's home folder: HOME when it is absolute, else the account's; empty when neither is.
// Callable from any thread.
[[nodiscard]] PLATFORM_API std::string homeFolder();

// The environment variable's value when it names an absolute path, else empty (relative values
// are ignored, as the XDG base-directory rules say).
[[nodiscard]] PLATFORM_API std::string absoluteFolderVariable(const char* name);

} // namespace Platform
