#pragma once

#include "core/text/FString.h"
#include "core/text/StringInterfaces.h"
#include "objects/CmObject.h"

#include <cstdint>

class AttributeVariant;

// The text object of the object library: a CmObject holding one String, offered also through
// IStringResult and IString. Equality, order and hash go by the text (case-sensitive), so texts
// serve as keys of sorted and hashed containers; against objects of other classes it falls back
// to CmObject's identity and address order.
//
// Persistence: the string record (see StringRecord.h) in archives; the text under "s" in
// attribute sets.
//
// Threads: the count is atomic; the text is used by one thread at a time (reading it in the other
// width converts it in place).
class CmString : public CmObject, public StringInterfaces<FString> {
    DECLARE_CMOBJECT_CLASS(CmString, CmObject, "CmString")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    // Empty, 16-bit.
    CmString();
    // Length -1: up to the terminator; terminated false: exactly length characters (see String).
    explicit CmString(const char* text, std::int32_t length = -1, bool terminated = true);
    explicit CmString(const char16_t* text, std::int32_t length = -1, bool terminated = true);
    // The whole text, in its width.
    explicit CmString(const ConstString& text);
    explicit CmString(const CmString& other);
    // As String builds text from a value record.
    explicit CmString(const AttributeVariant& variant);

    // IStringResult and IString, then FObject's interfaces.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    // By text when the other is a CmString, else by identity.
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    // The text order (case-sensitive) when the other is a CmString, else the address order.
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    using ConstString::compare;
    // hashString of the text in its width.
    [[nodiscard]] std::uint32_t hash(std::uint32_t tableSize) const override;

    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;
};
