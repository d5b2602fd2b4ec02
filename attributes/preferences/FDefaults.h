#pragma once

#include "attributes/AttributeList.h"
#include "core/text/String.h"
#include "objects/CmObject.h"

#include <cstdint>

// One preference group: a name, a version and name-sorted typed values (absent until the first
// value is set). Keys are 8-bit names. Groups compare equal, and order, by their names without
// regard to case (a pool still keeps "G" and "g" apart). Pointers handed out are borrowed from
// the group.
//
// Stored form: "Group" (the name), "Version" (only when not 0) and the nested set "Values" with
// the archived values.
//
// Threads: the main thread.
class FDefaults : public CmObject {
    DECLARE_CMOBJECT_CLASS(FDefaults, CmObject, "FDefaults")

    explicit FDefaults(const char* name = "", std::int32_t version = 0);

    [[nodiscard]] const String& getName() const { return m_name; }
    [[nodiscard]] std::int32_t getVersion() const { return m_version; }
    [[nodiscard]] const AttributeList& getValues() const { return m_values; }

    // Setters: true. Texts are copied. Objects: the caller's reference is taken over; null removes
    // the value.
    bool setInt(const char* key, std::int32_t value) { return setInt64(key, value); }
    bool setInt64(const char* key, std::int64_t value);
    bool setFloat(const char* key, double value);
    bool setString(const char* key, const char* text);
    bool setWideString(const char* key, const char16_t* text);
    bool setObject(const char* key, CmObject* object);
    bool setUnknown(const char* key, FUnknown* unknown);

    // Set only when the key is absent: true when set, false when the key existed.
    bool initInt(const char* key, std::int32_t value) { return !hasValue(key) && setInt(key, value); }
    bool initInt64(const char* key, std::int64_t value) { return !hasValue(key) && setInt64(key, value); }
    bool initFloat(const char* key, double value) { return !hasValue(key) && setFloat(key, value); }
    bool initString(const char* key, const char* text) { return !hasValue(key) && setString(key, text); }
    bool initWideString(const char* key, const char16_t* text) { return !hasValue(key) && setWideString(key, text); }

    // Numbers of any kind (a text read as a number, other kinds 0); 0 for an absent key.
    [[nodiscard]] std::int64_t getInt(const char* key) const;
    [[nodiscard]] std::int64_t getInt64(const char* key) const { return getInt(key); }
    [[nodiscard]] double getFloat(const char* key) const;
    // False, the out-value untouched, for an absent key; the int32 form takes the low 32 bits.
    [[nodiscard]] bool getInt(const char* key, std::int32_t* value) const;
    [[nodiscard]] bool getInt64(const char* key, std::int64_t* value) const;
    [[nodiscard]] bool getFloat(const char* key, double* value) const;
    // In the asked width; null when absent or not convertible.
    [[nodiscard]] const char* getString(const char* key) const;
    [[nodiscard]] const char16_t* getWideString(const char* key) const;
    // The library object of an object value or of an interface value that is one, of the class
    // when one is named; null otherwise.
    [[nodiscard]] CmObject* getObject(const char* key, const char* className) const;
    // The stored pointer of an object or interface value; null otherwise.
    [[nodiscard]] FUnknown* getUnknown(const char* key) const;

    [[nodiscard]] bool hasValue(const char* key) const { return m_values.indexOf(key) >= 0; }
    bool removeValue(const char* key) { return m_values.remove(key); }
    void removeAll();
    [[nodiscard]] bool isEmpty() const { return m_values.count() == 0; }

    // --- CmObject.
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Name (in the system code page), version when stored, and the values; true.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    // Same name and version, clones of the values not marked not-copied.
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    [[nodiscard]] FStringIDAttribute* find(const char* key) const { return key ? m_values.find(key) : nullptr; }

    String m_name;
    // Mutable: reading a text in the other width converts it in the entry.
    mutable AttributeList m_values { AttributeList::Order::Sorted };
    std::int32_t m_version;
};
