#pragma once

#include "objects/CmObject.h"

#include <cstdint>

class FAttributes;

// A placeholder that an attribute archive leaves in a set for an object it read: the object's ID
// within that archive and, once made or tied, the object it stands for. Placeholders with the
// same ID are equal and hash alike, which is how tables find the instance for a reference.
class FXmlObject : public CmObject {
    DECLARE_CMOBJECT_CLASS(FXmlObject, CmObject, "FXmlObject")

    [[nodiscard]] std::uint64_t getID() const { return m_id; }

    // The object the placeholder stands for, borrowed; null when there is none.
    [[nodiscard]] virtual CmObject* getObject() = 0;
    // The attribute set read for the object, borrowed; null once the object was made.
    [[nodiscard]] virtual FAttributes* getAttributes() = 0;
    // Whether the class name read for the object is the name (case-sensitive).
    [[nodiscard]] virtual bool isClass(const char* name) = 0;

    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    // By the low 32 bits of the IDs, unsigned.
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    // ID / 16 modulo the table size.
    [[nodiscard]] std::uint32_t hash(std::uint32_t tableSize) const override;

    // The hash of the archives' object tables: a placeholder's own, any other object's address
    // / 16 modulo the table size.
    [[nodiscard]] static std::uint32_t hashForArchive(const CmObject* object, std::uint32_t tableSize);

protected:
    explicit FXmlObject(std::uint64_t id = 0)
        : m_id(id)
    { }

    std::uint64_t m_id;
    IPtr<CmObject> m_object;
};
