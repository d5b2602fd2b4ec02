#pragma once

#include "core/base/FUnknown.h"
#include "core/base/InterfaceIds.h"

class AttributeVariant;

// An attribute set as components see it: values stored and read by 8-bit key through a value
// record. Results are kResultOk (done) or kResultFalse (not done). Threads: as the implementing
// set allows; sets take no lock of their own.
class IAttributes : public FUnknown {
public:
    static constexpr FUID iid = InterfaceIds::IAttributes;

    // Stores the record's value under the key. Texts are copied into the set; an object that the
    // record owns passes to the set (AttributeVariant::takeObject). kResultFalse when the kind is
    // not supported or its text or object pointer is null; an entry of that key is then removed.
    [[nodiscard]] virtual ResultCode set(const char* key, AttributeVariant& value) = 0;
    // Fills the record with the value stored under the key: what the record owned is let go, and
    // the record then refers to the stored value without owning it (valid while the entry is
    // unchanged). kResultFalse, the record as it was, when the key is absent or its value has no
    // record form.
    [[nodiscard]] virtual ResultCode get(const char* key, AttributeVariant& value) = 0;

protected:
    ~IAttributes() = default;
};
