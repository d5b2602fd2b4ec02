#pragma once

#include "core/base/FUnknown.h"
#include "objects/HostInterfaceIds.h"

class IStringRepresentation;

// A value that takes a text converter. The value holds one reference to it; a new one replaces
// (and releases) the old, null removes it.
class IStringRepresentationTarget : public FUnknown {
public:
    static constexpr FUID iid = HostInterfaceIds::IStringRepresentationTarget;

    virtual void setStringRepresentation(IStringRepresentation* representation) = 0;
    // Borrowed (no reference added); null when none is set.
    [[nodiscard]] virtual IStringRepresentation* getStringRepresentation() const = 0;

protected:
    ~IStringRepresentationTarget() = default;
};
