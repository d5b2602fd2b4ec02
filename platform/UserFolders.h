#pragma once

#include "platform/PlatformApi.h"

#include <string>

namespace Platform {

// The user's own folders for documents and media, as absolute paths of bytes without a trailing
// "/". Each comes from its XDG user-directory setting (the environment variable, else its line in
// user-dirs.dirs of the preferences folder: XDG_NAME_DIR="$HOME/..." or an absolute path), else
// the home folder and the usual name. A folder that is missing is made (mode 0700, with missing
// parents). Empty when there is no home folder or the folder cannot be made. Any thread.
enum class UserFolder { Home, Pictures, Music, Documents, Movies };

[[nodiscard]] PLATFORM_API std::string userFolder(UserFolder which);

} // namespace Platform
