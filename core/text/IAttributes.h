#pragma once

#include "core/base/FUnknown.h"
#include "core/base/InterfaceIds.h"

class AttributeVariant;

// An attribute set as components see it: values stored and read by 8-bit name through a value
// record. Results are kResultOk (done) or kResultFalse (not done). Creating this ID through the
// class registry gives a new, empty set. Threads: as the implementing set allows; sets take no
// lock of their own.
class IAttributes : public FUnknown {
public:
    static constexpr FUID iid = InterfaceIds::IAttributes;

    // Stores the record's value under the name, replacing the value there. Texts are copied; an
    // object that the record owns passes to the set (the record then only refers to it).
    // kResultFalse when the kind is not supported or its pointer is null; a null text also removes
    // the entry of that name.
    [[nodiscard]] virtual ResultCode setValue(const char* name, AttributeVariant& value) = 0;
    // Fills the record with the value stored under the name: what the record owned is let go, and
    // the record then refers to the stored value without owning it (valid while the entry is
    // unchanged). kResultFalse, the record as it was, when the name is absent or its value has no
    // record form.
    [[nodiscard]] virtual ResultCode getValue(const char* name, AttributeVariant& value) = 0;

protected:
    ~IAttributes() = default;
};
