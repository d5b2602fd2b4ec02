#pragma once

#include "core/base/FObject.h"
#include "core/base/IHostClasses.h"
#include "core/base/IPtr.h"

// An IHostClasses that creates objects from this module's own class registry (ClassFactory).
class LocalHostClasses : public FObject, public IHostClasses {
    DECLARE_FOBJECT_CLASS(LocalHostClasses, FObject, "LocalHostClasses")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    // A new one, handed out as its IHostClasses side.
    [[nodiscard]] static IPtr<IHostClasses> create();

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    [[nodiscard]] ResultCode createInstance(const TUID& classId, FUnknown** object) override;
};
