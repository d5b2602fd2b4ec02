#pragma once

#include "objects/IPath2.h"

#include "core/base/FUnknown.h"

// Folder iteration as components see it. Made through the class registry by this interface's ID.
class IFileIterator : public FUnknown {
public:
    static constexpr FUID iid { 0x0E02C7B9, 0xED1D4612, 0xAEFCDB68, 0x382D04ED };

    // Lists the folder (a path object); kInvalidArgument for anything that is not a path,
    // kOperationFailed when no iterator can be made.
    [[nodiscard]] virtual ResultCode open(FUnknown* folder, bool resolveAliases) = 0;
    // The next entry's view, borrowed until the next call; null when not open or at the end.
    [[nodiscard]] virtual IPath2* next() = 0;
    // kNotInitialized when not open.
    [[nodiscard]] virtual ResultCode rewind() = 0;

protected:
    ~IFileIterator() = default;
};
