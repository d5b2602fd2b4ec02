#pragma once

#include "core/base/FObject.h"
#include "core/text/IString.h"
#include "core/text/IStringResult.h"
#include "core/text/String.h"

// A reference-counted String that offers its text through IStringResult and IString: the creator
// hands one of those views to an operation that produces text, reads the text back and releases
// the object. A new object has count 1, owned by its creator. The count is atomic; the text is not
// locked (one thread at a time).
class StringObject : public FObject, public String, public IStringResult, public IString {
    DECLARE_FOBJECT_CLASS(StringObject, FObject, "StringObject")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    StringObject() = default;

    // IStringResult and IString, then FObject's interfaces.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    void setText(const char* text) override;
    void setText8(const char* text) override;
    void setText16(const char16_t* text) override;
    const char* text8() override;
    const char16_t* text16() override;
    using String::take;
    void take(void* buffer, bool wide) override;
    [[nodiscard]] bool isWide() const override;
};
