#pragma once

#include "core/base/FObject.h"
#include "core/text/String.h"
#include "core/text/StringInterfaces.h"

// A reference-counted String that offers its text through IStringResult and IString: the creator
// hands one of those views to an operation that produces text, reads the text back and releases
// the object. A new object has count 1, owned by its creator. The count is atomic; the text is not
// locked (one thread at a time).
class StringObject : public FObject, public StringInterfaces<String> {
    DECLARE_FOBJECT_CLASS(StringObject, FObject, "StringObject")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    StringObject() = default;

    // IStringResult and IString, then FObject's interfaces.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
};
