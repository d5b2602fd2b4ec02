#pragma once

#include "platform/PlatformApi.h"

#include <string>

namespace Platform {

// The user's folders for application data, as absolute paths of bytes ending in "/"; empty when
// they cannot be found. Both are private to the user: a variable that names a relative path is
// ignored (as the XDG base-directory rules say), and the home folder comes from HOME or, without
// it, the account. Callable from any thread.

// Preferences: $XDG_CONFIG_HOME, else ~/.config/. Never created here.
[[nodiscard]] PLATFORM_API std::string preferencesFolder();

// Application support: $XDG_DATA_HOME, else ~/.local/share/. Created when missing, with its
// missing parents (the folder itself mode 0700); empty when that fails.
[[nodiscard]] PLATFORM_API std::string applicationSupportFolder();

// The user's trash (freedesktop.org layout): the data folder's "Trash/", whose "files/" and "info/"
// are made (mode 0700) when missing; empty when that fails.
[[nodiscard]] PLATFORM_API std::string trashFolder();

} // namespace Platform
