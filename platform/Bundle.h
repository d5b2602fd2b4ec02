#pragma once

#include "platform/PlatformApi.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Platform {

// A bundle on disk: a folder NAME.bundle with Contents/ (see BundleLayout.h). The object only
// remembers the folder; every query looks at the disk. Any folder makes a bundle, as on the
// original platform; one without Contents/ simply offers nothing. Used by one thread at a time.
class PLATFORM_API Bundle {
public:
    // The folder as an absolute path of bytes; trailing "/" are dropped (the root stays "/").
    explicit Bundle(std::string folder);

    [[nodiscard]] const std::string& getFolder() const { return m_folder; }

    // The localisations the bundle offers: the names of the folders Contents/Resources/NAME.lproj,
    // sorted; empty when there are none or the folder cannot be read.
    [[nodiscard]] std::vector<std::string> copyLocalizations() const;

    // The bundle's version: the value of the line "BundleVersion=TEXT" in Contents/Info.txt, the
    // bundle's information file (lines of KEY=VALUE). Empty when the file, the key or its value is
    // missing, or the file is larger than kMaxInfoBytes.
    [[nodiscard]] std::string copyVersion() const;

    static constexpr std::size_t kMaxInfoBytes = 64 * 1024;

private:
    std::string m_folder;
};

} // namespace Platform
