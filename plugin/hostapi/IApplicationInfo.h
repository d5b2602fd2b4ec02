#pragma once

#include "core/base/FUnknown.h"

// What the host application says about itself; answered by the host's IHostClasses object.
// Texts are the host's (borrowed; valid while the caller holds the interface), zero-terminated.
class IApplicationInfo : public FUnknown {
public:
    static constexpr FUID iid { 0x97E507DA, 0xE5594EEA, 0xA5AC4042, 0xE458F2B4 };

    // 1: the application's name, 16-bit text.
    [[nodiscard]] virtual const char16_t* getApplicationName() = 0;
    // 2: its version, 16-bit text.
    [[nodiscard]] virtual const char16_t* getApplicationVersion() = 0;

protected:
    ~IApplicationInfo() = default;
};
