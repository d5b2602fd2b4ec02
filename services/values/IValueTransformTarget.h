#pragma once

#include "core/base/FUnknown.h"
#include "objects/HostInterfaceIds.h"

class IValueTransform;

// A value whose normalized position goes through an exchangeable transform.
class IValueTransformTarget : public FUnknown {
public:
    static constexpr FUID iid = HostInterfaceIds::IValueTransformTarget;

    // Borrowed (no reference added); null when none is set.
    [[nodiscard]] virtual IValueTransform* getTransform() = 0;
    // The value holds one reference to the new transform and releases the old one; null removes it.
    virtual void setTransform(IValueTransform* transform) = 0;

protected:
    ~IValueTransformTarget() = default;
};
