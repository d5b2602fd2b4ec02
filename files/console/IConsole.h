#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// How components write to the process's console: 8-bit text in the system code page, from any
// thread. The text reaches the console later, on the main thread.
class IConsole : public FUnknown {
public:
    static constexpr FUID iid { 0xD2AA03D2, 0x38EA4B55, 0x92271884, 0x71F765D7 };

    // Always 0.
    virtual std::int32_t write8(const char* text) = 0;

protected:
    ~IConsole() = default;
};
