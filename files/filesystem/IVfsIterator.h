#pragma once

#include "core/base/FUnknown.h"

class IPath2;

// A folder walk inside an archive opened by a file-system component.
class IVfsIterator : public FUnknown {
public:
    static constexpr FUID iid { 0x8C1B5E22, 0x4F7D4A0B, 0x9E63D2A7, 0x10C5B84F };

    // Fills the path with the next item: kResultOk while one was delivered, anything else at the
    // end.
    [[nodiscard]] virtual ResultCode next(IPath2* path) = 0;
    // Back to the first item.
    virtual ResultCode rewind() = 0;

protected:
    ~IVfsIterator() = default;
};
