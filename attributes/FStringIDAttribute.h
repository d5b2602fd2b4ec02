#pragma once

#include "attributes/FAttributeValue.h"
#include "core/text/ConstString.h"
#include "core/text/String.h"

// An attribute value keyed by an 8-bit name: an owned copy, or a borrowed view that serves only
// as a temporary key for look-ups (the view, when not empty, is the name). Entries are equal when
// their names compare equal case-sensitively, and ordered by that comparison. The name never
// changes. Record: the name's string record, then the value's record.
class FStringIDAttribute : public FAttributeValue {
    DECLARE_CMOBJECT_CLASS(FStringIDAttribute, FAttributeValue, "FStringIDAttribute")

    // No name; reading fills it.
    FStringIDAttribute() = default;
    // An owned copy of the name.
    explicit FStringIDAttribute(const char* name);
    // A look-up key that borrows the caller's name; never stored.
    [[nodiscard]] static FStringIDAttribute keyFor(const char* name);
    explicit FStringIDAttribute(const FStringIDAttribute& other);

    // The 8-bit name, owned by the entry (or the key's borrowed text).
    [[nodiscard]] const char* getName() const;

    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    struct Borrowed { };
    FStringIDAttribute(Borrowed, const char* name);

    [[nodiscard]] ConstString nameView() const;

    String m_name { "" };
    const char* m_borrowedName = nullptr;
};
