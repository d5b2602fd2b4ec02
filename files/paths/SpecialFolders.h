#pragma once

#include "files/paths/FNPath.h"

// The user's special folders as native paths, found once on first use (thread-safe) and kept;
// every accessor hands out a copy. A folder that cannot be found is an empty folder path.
namespace SpecialFolders {

// An empty path of kind folder.
[[nodiscard]] FNPath getUnnamedFolder();
// The user's private folder for temporary items (mode 0700, never a shared folder).
[[nodiscard]] FNPath getTemporaryItemsFolder();
// The user's home, pictures, music, documents and movies folders, made when missing (see
// Platform::userFolder).
[[nodiscard]] FNPath getHomeFolder();
[[nodiscard]] FNPath getPicturesFolder();
[[nodiscard]] FNPath getMusicFolder();
[[nodiscard]] FNPath getDocumentsFolder();
[[nodiscard]] FNPath getMoviesFolder();

} // namespace SpecialFolders
