#pragma once

#include "core/base/FUnknown.h"

// Creates objects by class ID on behalf of a host: how components get the host's objects (and,
// where the host answers from this module's own class registry, this module's).
class IHostClasses : public FUnknown {
public:
    static constexpr FUID iid { 0xEEC89683, 0x80DB4336, 0x9177273E, 0x138A763B };

    // kResultOk and a new object (one reference, for the caller) in *object; kResultFalse and
    // null when no object of that class can be made.
    [[nodiscard]] virtual ResultCode createInstance(const TUID& classId, FUnknown** object) = 0;

protected:
    ~IHostClasses() = default;
};
