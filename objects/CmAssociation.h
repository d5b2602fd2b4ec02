#pragma once

#include "objects/CmObject.h"

// A key and a value (either may be null) whose equality, order and hash are those of the key: the
// element of the dictionaries. The association never takes or drops references to its key and
// value; whoever holds it (a dictionary, by its mode) does. After readFrom or restoreAttributes
// they are borrowed from the archive or set they came from, until a dictionary that keeps
// references takes them over.
//
// Binary record: the key and the value, each a shared object of any library class.
// Attribute form: the objects "Key" and "Obj" (the set holds references of its own).
class CmAssociation : public CmObject {
    DECLARE_CMOBJECT_CLASS(CmAssociation, CmObject, "CmAssociation")

    CmAssociation() = default;
    CmAssociation(CmObject* key, CmObject* value)
        : m_key(key)
        , m_value(value)
    { }
    // Clones of the other's key and value (null stays null), owned by whoever takes the copy.
    explicit CmAssociation(const CmAssociation& other);

    // Stores clones of the other's key and value without releasing the previous ones. Nothing for
    // the association itself.
    void assign(const CmAssociation& other);
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // The key's answers for another association while this key is non-null; false, -1 otherwise.
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    // The key's hash; the association's own without a key.
    [[nodiscard]] std::uint32_t hash(std::uint32_t tableSize) const override;

    // False unless both key and value come back.
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    // False when either could not be written; a null one is written as a null reference.
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;

    // Borrowed.
    [[nodiscard]] CmObject* getKey() const { return m_key; }
    [[nodiscard]] CmObject* getValue() const { return m_value; }
    // Stored as given; the previous one is not released.
    void setKey(CmObject* key) { m_key = key; }
    void setValue(CmObject* value) { m_value = value; }

private:
    [[nodiscard]] const CmAssociation* keyedPeer(const CmObject* other) const;

    CmObject* m_key = nullptr;
    CmObject* m_value = nullptr;
};
