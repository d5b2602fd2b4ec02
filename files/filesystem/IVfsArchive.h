#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class IBStream;
class IPath2;
class IVfsIterator;

// An archive opened by a file-system component. Paths are the caller's (borrowed); kResultOk
// means success. Streams and iterators come back with one reference for the caller.
class IVfsArchive : public FUnknown {
public:
    static constexpr FUID iid { 0x3E9A7D10, 0xB6C84F21, 0x8D05A1E4, 0x7F2C93B6 };
    // exists answers this as well when the item is there.
    static constexpr ResultCode kExistsToo = 3;

    // Modes are the low four open-mode bits of the file system (read 0x01, write 0x02 or 0x08).
    [[nodiscard]] virtual ResultCode openStream(IPath2* path, std::int32_t mode, IBStream** stream) = 0;
    // kResultOk or kExistsToo when the item exists; the second argument is 0.
    [[nodiscard]] virtual ResultCode exists(IPath2* path, std::int32_t reserved) = 0;
    [[nodiscard]] virtual ResultCode getSize(IPath2* path, std::int64_t* size) = 0;
    // Null when the folder cannot be walked.
    [[nodiscard]] virtual IVfsIterator* createIterator(bool resolveAliases, IPath2* folder) = 0;
    [[nodiscard]] virtual ResultCode createStream(IPath2* path, std::int32_t mode, IBStream** stream) = 0;
    [[nodiscard]] virtual ResultCode deleteFile(IPath2* path) = 0;
    [[nodiscard]] virtual ResultCode rename(IPath2* path, const char16_t* newName) = 0;
    [[nodiscard]] virtual ResultCode move(IPath2* from, IPath2* to, bool updateSource) = 0;
    [[nodiscard]] virtual ResultCode createFolder(IPath2* path) = 0;

protected:
    ~IVfsArchive() = default;
};
