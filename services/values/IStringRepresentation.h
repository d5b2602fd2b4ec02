#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class IString;
class IValue2;

// A converter between a value and its text, set on a value to replace the kind's own text form
// (IStringRepresentationTarget). No ID is asked for it. Both operations answer 0 when they handled
// the conversion; any other answer leaves it to the value's own form.
class IStringRepresentation : public FUnknown {
public:
    // Writes the value's text into result (both borrowed for the call).
    virtual std::int32_t toString(IValue2* value, IString* result) = 0;
    // Sets the value from the zero-terminated text.
    virtual std::int32_t fromString(IValue2* value, const char16_t* text) = 0;

protected:
    ~IStringRepresentation() = default;
};
