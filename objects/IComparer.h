#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// Identity and order of two objects for components that hold only interface pointers (UComparer
// serves it; the class registry hands it out by this ID). Any thread.
class IComparer : public FUnknown {
public:
    static constexpr FUID iid { 0x0407EB04, 0x37134E28, 0x9A8234AB, 0x4877B109 };

    // kResultOk when both pointers lead to the same object (also when both are null), kResultFalse
    // otherwise.
    [[nodiscard]] virtual ResultCode isSameObject(FUnknown* first, FUnknown* second) = 0;
    // The first object's order against the second (negative, 0, positive) into *result and
    // kResultOk; kInvalidArgument, *result untouched, when result is null or either object is null
    // or not a library object.
    [[nodiscard]] virtual ResultCode compare(FUnknown* first, FUnknown* second, std::int32_t* result) = 0;

protected:
    ~IComparer() = default;
};
