#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

struct FileTypeRecord;

// A path as components and the host see it. Texts are UTF-16 and zero-terminated; every text
// buffer the caller passes must hold kTextCapacity units, and texts are cut to fit it. Kinds: 0
// file, 1 folder, 2 link, 3 package. Results are kResultOk or kResultFalse.
//
// The same object also answers the ID of the older interface IPath (pathIid) with this view.
class IPath2 : public FUnknown {
public:
    static constexpr FUID iid { 0xABB7F02D, 0xFB4C40CC, 0x818F7450, 0x366BE173 };
    static constexpr FUID pathIid { 0x0AF38EA1, 0x40F24B14, 0x965BF97C, 0xA4FF94D1 };
    // Units of every text buffer, the terminator included.
    static constexpr std::int32_t kTextCapacity = 1024;

    // Folder text plus name.
    [[nodiscard]] virtual ResultCode getFullPath(char16_t* buffer) = 0;
    // Splits a full text; a kind outside 0 to 3 becomes 0 (a native path finds a negative kind on
    // disk).
    [[nodiscard]] virtual ResultCode setFullPath(const char16_t* text, std::int32_t kind) = 0;
    [[nodiscard]] virtual ResultCode setName(const char16_t* name) = 0;
    [[nodiscard]] virtual ResultCode getName(char16_t* buffer) = 0;
    [[nodiscard]] virtual ResultCode getFolder(char16_t* buffer) = 0;
    [[nodiscard]] virtual ResultCode getPathType(std::int32_t* kind) = 0;
    // Goes into the current item; a kind outside 0 to 3 becomes 0.
    [[nodiscard]] virtual ResultCode descend(const char16_t* name, std::int32_t kind) = 0;
    [[nodiscard]] virtual ResultCode ascend() = 0;
    [[nodiscard]] virtual ResultCode getFileType(FileTypeRecord* record) = 0;
    [[nodiscard]] virtual ResultCode setFileType(const FileTypeRecord* record) = 0;
    // Gives the path a name that does not exist yet in its folder (native paths only).
    [[nodiscard]] virtual ResultCode makeUnique() = 0;
    // A new copy with one reference for the caller, or null.
    [[nodiscard]] virtual ResultCode clone(IPath2** copy) = 0;
    [[nodiscard]] virtual ResultCode addTypeExtension(bool replace) = 0;
    // kResultFalse when there is no extension or it has 32 characters or more.
    [[nodiscard]] virtual ResultCode getExtension(char16_t* buffer) = 0;
    // The name without its extension, found as if the file type were not set.
    [[nodiscard]] virtual ResultCode getNameWithoutExtension(char16_t* buffer) = 0;

protected:
    ~IPath2() = default;
};
