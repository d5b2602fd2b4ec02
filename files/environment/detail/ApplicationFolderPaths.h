#pragma once

#include "files/environment/ApplicationFolders.h"

#include <string_view>

namespace Files::detail::ApplicationFolderPaths {

// Fills the folders of a module whose bundle is the folder bundleFolder (bytes, empty when there is
// no bundle). The preferences folder is the application name, made a valid file name, inside
// preferencesFolder; the support folder is the maker's inside supportFolder (both bytes ending in
// "/", empty when not found). A name that makes no usable folder leaves its folder empty.
void compute(ApplicationFolders& folders, const String& applicationName, std::string_view bundleFolder,
    std::string_view preferencesFolder, std::string_view supportFolder, const String& makerName);

} // namespace Files::detail::ApplicationFolderPaths
