#pragma once

#include "core/base/FUnknown.h"

class IPath2;

// A dynamic library that a component loads through the host (FDynLibHostClass serves it; the
// class registry makes one by this ID). One library per object; used by one thread at a time.
class IDynamicLibrary : public FUnknown {
public:
    static constexpr FUID iid { 0x77A13DE6, 0x5D2A4653, 0x9C0E58C1, 0xE1102A6A };
    // load's answer when a library is loaded already.
    static constexpr ResultCode kAlreadyLoaded = kOperationFailed;

    // Loads the library at the path's full text, as given (no extension added): kResultOk when it
    // loaded; kAlreadyLoaded, the first library kept, when one is loaded; kResultFalse when the
    // path is null, gives no text, gives one too long for its buffer (the cut text would name
    // another file) or nothing loads.
    [[nodiscard]] virtual ResultCode load(IPath2* path) = 0;
    // The platform's handle of the loaded library; null when none.
    [[nodiscard]] virtual void* getHandle() = 0;
    // The address of the exported function; null when nothing is loaded or the library lacks it.
    [[nodiscard]] virtual void* getProcAddress(const char* name) = 0;

protected:
    ~IDynamicLibrary() = default;
};
