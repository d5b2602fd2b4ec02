#pragma once

#include "core/base/FUnknown.h"

// Marks a stream that holds its bytes in memory: answering the query says so. It has no
// operations of its own. The class registry creates an empty growable memory stream by this ID.
class IMemoryStream : public FUnknown {
public:
    static constexpr FUID iid { 0x0E7533ED, 0x80DA4E2B, 0x9DC36529, 0xC304A5DF };

protected:
    ~IMemoryStream() = default;
};
