#pragma once

#include "core/text/String.h"

// A String made from 16-bit text; the base through which the object library's string holds its
// text. No state or behaviour of its own.
class FString : public String {
public:
    explicit FString(const char16_t* text)
        : String(text)
    { }
};
