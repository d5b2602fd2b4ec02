#pragma once

#include "core/base/FUnknown.h"
#include "core/base/InterfaceIds.h"

// A receiver into which a callee writes an 8-bit text result (String::passToResult). The text is
// copied; the caller keeps its own.
class IStringResult : public FUnknown {
public:
    static constexpr FUID iid = InterfaceIds::IStringResult;

    // A null text empties the receiver.
    virtual void setText(const char* text) = 0;

protected:
    ~IStringResult() = default;
};
