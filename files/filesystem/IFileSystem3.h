#pragma once

#include "files/filesystem/IFileSystem2.h"

#include "core/text/IString.h"

// The third level of IFileSystem (same result codes).
class IFileSystem3 : public IFileSystem2 {
public:
    static constexpr FUID iid { 0x4C6109D0, 0x23884B2D, 0x994C2303, 0xA915EA15 };

    // Attribute bits of getAttributes.
    static constexpr std::int32_t kHidden = 0x01;
    static constexpr std::int32_t kReadOnly = 0x02;

    // kResultFalse when the item exists neither as file nor as folder.
    virtual ResultCode getAttributes(FUnknown* path, std::int32_t* attributes) = 0;
    // The MIME type and the type identifier of the path's file type; kResultFalse when it has none.
    virtual ResultCode getMimeType(FUnknown* path, IString** type) = 0;
    virtual ResultCode getTypeIdentifier(FUnknown* path, IString** identifier) = 0;

protected:
    ~IFileSystem3() = default;
};
