#pragma once

#include "core/base/FUID.h"
#include "objects/CmObject.h"

#include <compare>
#include <cstdint>

class String;

// A 16-byte ID that is also a library object, so that IDs live in containers, archives and
// attribute sets (the remote protocol keeps node and object IDs so). Two CmUIDs are equal, ordered
// and hashed by their bytes, so an equal but distinct ID is found in sorted and hashed containers.
//
// Binary record: the 32 upper-case hexadecimal digits as a string record (int32 33, the digits,
// a zero). Attribute form: "GUID", the 32 digits as 16-bit text.
//
// Threads: a value; one thread at a time.
class CmUID : public CmObject, public FUID {
    DECLARE_CMOBJECT_CLASS(CmUID, CmObject, "CmUID")

    static constexpr int kBase32TextSize = 27; // 26 characters and the terminating zero

    CmUID() = default;
    // 16 raw bytes; null gives the all-zero ID.
    explicit CmUID(const std::uint8_t* bytes)
        : FUID(bytes)
    { }
    CmUID(std::uint32_t word1, std::uint32_t word2, std::uint32_t word3, std::uint32_t word4)
        : FUID(word1, word2, word3, word4)
    { }
    explicit CmUID(const FUID& id)
        : FUID(id)
    { }
    CmUID(const CmUID& other)
        : CmObject()
        , FUID(other)
    { }

    // True for another CmUID of the same bytes.
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    // Against another CmUID: byte order (unsigned); against any other object: CmObject's order.
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    // From the bytes, below tableSize (0 for 0).
    [[nodiscard]] std::uint32_t hash(std::uint32_t tableSize) const override;

    // Reads the record leniently (see parseText); false only when no record could be read.
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    // "GUID" as 16-bit text; true.
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // "GUID" must hold exactly 32 hexadecimal digits; false, the ID unchanged, otherwise.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

    using FUID::toString;
    // The 32 upper-case hexadecimal digits as 8-bit text.
    void toString(String& text) const;
    // Lenient reading of the text form: up to 32 characters, two per byte in order, stopping at the
    // text's end; a hexadecimal digit of either case gives its value, any other character 0 as the
    // high half and nothing as the low half. Bytes beyond the text keep their values. Null: nothing.
    void parseText(const char* text);

    // 26 characters "0"-"9", "A"-"V" and a zero into a buffer of kBase32TextSize bytes: the bits
    // byte by byte, each byte from its lowest bit, five bits per character lowest first; the last
    // character holds the last 3 bits.
    void toBase32(char* buffer) const;
    // The inverse, for 26 characters: a character above '@' counts as its code less 55, any other as
    // its code less 48, and only the low 5 bits are used (so only upper-case letters read back).
    // False, the ID unchanged, for null or a text shorter than 26 characters.
    [[nodiscard]] bool fromBase32(const char* text);

    CmUID& operator=(const CmUID& other)
    {
        assign(other);
        return *this;
    }
    friend bool operator==(const CmUID& first, const CmUID& second)
    {
        return static_cast<const FUID&>(first) == static_cast<const FUID&>(second);
    }
    friend std::strong_ordering operator<=>(const CmUID& first, const CmUID& second)
    {
        return static_cast<const FUID&>(first) <=> static_cast<const FUID&>(second);
    }
};
