#pragma once

#include "core/base/FUID.h"
#include "core/base/FUnknown.h"
#include "core/base/IPtr.h"

// Where the object library gets plain component instances by class ID. The component registry
// implements it and installs itself (CmDelegatingUnknown::setComponentSource).
//
// Threads: any thread.
class IComponentSource {
public:
    // A new plain instance of the component class with that ID, with one reference for the caller;
    // empty when no component has the ID or its creation fails.
    [[nodiscard]] virtual IPtr<FUnknown> createUnknownByClassID(const FUID& classId) = 0;

protected:
    ~IComponentSource() = default;
};
