#pragma once

#include "files/ApplicationFolders.h"

#include <string_view>

namespace ApplicationFolderPaths {

// The folders of a module whose bundle is the folder bundleFolder (bytes, empty when there is no
// bundle), with the application-support folder supportFolder (bytes ending in "/", empty when
// not found) holding the maker's folder. The preferences folder is left empty.
[[nodiscard]] ApplicationFolders compute(const String& applicationName, std::string_view bundleFolder,
    std::string_view supportFolder, const String& makerName);

} // namespace ApplicationFolderPaths
