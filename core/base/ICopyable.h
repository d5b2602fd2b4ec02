#pragma once

#include "core/base/FUnknown.h"
#include "core/base/InterfaceIds.h"

// A component that can make a copy of itself, so that a holder that owns it can be copied.
class ICopyable : public FUnknown {
public:
    static constexpr FUID iid = InterfaceIds::ICopyable;

    // A new copy with one reference for the caller (caller releases), or null when it cannot copy.
    [[nodiscard]] virtual FUnknown* copy() = 0;

protected:
    ~ICopyable() = default;
};
