#pragma once

#include "core/base/IPtr.h"
#include "files/paths/FNPath.h"

class FFileType;

namespace Attributes::detail::PreferencePaths {

// A name a settings file may have: not empty, without "/", "\" or "..", so that no name leads
// out of the preferences folder.
[[nodiscard]] bool isSafeName(const char16_t* name);

// Whether a path for writing makes its missing folders; a path for reading never does.
enum class MakeFolders { Yes, No };

// The file of the name inside the application's preferences folder (and its sub-folder, when
// given), with the type set and its extension added unless the name has it. Null for an unsafe
// name, or when the folders are unknown, missing (MakeFolders::No) or cannot be made.
[[nodiscard]] IPtr<FNPath> inPreferences(const char16_t* name, const FFileType& type,
    const char16_t* subfolder = nullptr, MakeFolders makeFolders = MakeFolders::Yes);
// The folder of the name inside the preferences folder (not made); null as above.
[[nodiscard]] IPtr<FNPath> folderInPreferences(const char16_t* name);
// The same file name inside the bundle's Contents folder; null when there is none.
[[nodiscard]] IPtr<FNPath> inBundle(const char16_t* name, const FFileType& type);

} // namespace Attributes::detail::PreferencePaths
