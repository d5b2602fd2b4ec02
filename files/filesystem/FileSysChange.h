#pragma once

#include "objects/IPath2.h"

#include "core/base/IPtr.h"

#include <cstdint>

namespace DuoMedia {

// What a change listener of the native file system receives: the paths' interface views and the
// notice kind (0 to 4; any other value arrives as 0). Valid during the call only.
struct FileSysChange {
    IPtr<IPath2> path;
    // For a rename: the previous location.
    IPtr<IPath2> otherPath;
    IPtr<IPath2> subject;
    std::int32_t kind = 0;
};

} // namespace DuoMedia
