#pragma once

#include "objects/CmObject.h"

#include <cstdint>

class AttributeVariant;
class String;

// One value: nothing, a signed 64-bit integer, a double, a zero-terminated 8-bit or 16-bit text,
// or a library object. The argument and result type of every remote call, and what the remote
// protocol turns into and from the value records of attribute sets.
//
// A variant owns its text or object (kOwned) or only points to content that someone else keeps
// alive: then the variant must not outlive it. An owned text is the variant's own copy (C
// allocator); an owned object holds one reference of the variant's. Every setter first clears:
// owned content is freed or released, content not owned is left alone. Integers, doubles and the
// empty variant are never owned.
//
// Equality: an empty variant equals only an empty one; texts of either width compare by their
// characters; other values of different types compare as numbers (getFloat), so the integer 3
// equals the double 3.0 and the text "3". Order: texts by their characters, objects by their own
// compare, everything else as numbers (a NaN before every number and equal to another NaN).
// Conversions read numbers and write them in the C locale whatever the process locale is.
//
// Attribute form: "type" (the type word, kOwned included), then by type "obj", "fValue", "str" or
// "lValue". The variant has no binary archive form (readFrom and writeTo do nothing).
//
// Threads: a value; one thread at a time.
class CmVariant : public CmObject {
    DECLARE_CMOBJECT_CLASS(CmVariant, CmObject, "CmVariant")

    // The type word: one kind bit (none for the empty variant), plus kOwned.
    static constexpr std::uint16_t kEmpty = 0x00;
    static constexpr std::uint16_t kInteger = 0x01;
    static constexpr std::uint16_t kObject = 0x02;
    static constexpr std::uint16_t kFloat = 0x04;
    static constexpr std::uint16_t kText8 = 0x08;
    static constexpr std::uint16_t kText16 = 0x10;
    static constexpr std::uint16_t kOwned = 0x20;

    CmVariant() = default;
    explicit CmVariant(std::int64_t value) { setInt(value); }
    explicit CmVariant(double value) { setFloat(value); }
    // setObject.
    explicit CmVariant(FUnknown* object) { setObject(object); }
    // setString and setWideString.
    CmVariant(const char* text, bool copy) { setString(text, copy); }
    CmVariant(const char16_t* text, bool copy) { setWideString(text, copy); }
    // assign.
    CmVariant(const CmVariant& other)
        : CmObject()
    {
        assign(other);
    }
    CmVariant& operator=(const CmVariant& other)
    {
        assign(other);
        return *this;
    }
    ~CmVariant() override { clear(); }

    // Frees or releases owned content; the variant is then empty.
    void clear();
    // Sets or clears kOwned alone. The caller vouches for what that means: an owned text must come
    // from the C allocator, an owned object must carry a reference for the variant. Ignored for the
    // kinds that own nothing.
    void setOwned(bool owned);

    void setInt(std::int64_t value);
    // Stored as the integer 0 or 1.
    void setBool(bool value) { setInt(value ? 1 : 0); }
    void setFloat(double value);
    // With a text and copy, the variant keeps its own copy (owned); otherwise it points to the text
    // (null allowed), not owned.
    void setString(const char* text, bool copy);
    void setWideString(const char16_t* text, bool copy);
    // A library object (or null) is stored as it is, not owned and without a reference: the caller
    // keeps it alive. Any other object is wrapped in a new CmDelegatingUnknown, which the variant
    // owns and which holds a reference to it.
    void setObject(FUnknown* object);
    // Copies the other's value: texts and objects become owned copies (objects cloned); integers,
    // doubles and null pointers are copied as they are. Assigning the variant itself changes
    // nothing.
    void assign(const CmVariant& other);

    [[nodiscard]] std::uint16_t getType() const { return m_type; }
    // The type without kOwned.
    [[nodiscard]] std::uint16_t getKind() const { return m_type & ~kOwned; }
    [[nodiscard]] bool isEmpty() const { return getKind() == kEmpty; }
    [[nodiscard]] bool isOwned() const { return (m_type & kOwned) != 0; }
    [[nodiscard]] bool isText() const { return getKind() == kText8 || getKind() == kText16; }
    // The stored text or object when the variant holds that kind, borrowed; null otherwise.
    [[nodiscard]] const char* getString() const { return getKind() == kText8 ? m_value.text8 : nullptr; }
    [[nodiscard]] const char16_t* getWideString() const { return getKind() == kText16 ? m_value.text16 : nullptr; }
    [[nodiscard]] CmObject* getObject() const { return getKind() == kObject ? m_value.object : nullptr; }
    // The object when it is of the named class (base classes asked); null otherwise.
    [[nodiscard]] CmObject* getObjectOfClass(const char* className) const;

    // The value as an integer: a double truncated towards zero (saturated; NaN gives 0), a text
    // read as a decimal number at its start (0 when there is none or it does not fit); 0 for
    // anything else.
    [[nodiscard]] std::int64_t getInt() const;
    // The value as a double: an integer converted, a text read as a decimal number at its start
    // ("." as the point; a 16-bit text also takes a ","); 0 for anything else.
    [[nodiscard]] double getFloat() const;
    // Writes the value into the text: texts in their width, an integer as "-7", a double with two
    // decimals ("2.50") as 16-bit text, an object that holds a text (answers IString) as that text.
    // False, the text unchanged, for the empty variant, a null object or any other object.
    [[nodiscard]] bool toString(String& text) const;

    // Takes the record's value: integers and doubles as they are, texts copied, an object through
    // setObject (owned, with a reference added, when the record owned it). Any other code gives the
    // empty variant.
    void fromTaggedValue(const AttributeVariant& record);
    // Puts the value into the record. When the record owned its content on entry (the caller's
    // request), texts are copied into it and objects referenced by it; otherwise it points to the
    // variant's content, which must outlive it.
    void toTaggedValue(AttributeVariant& record) const;
    // A new record of the value: integers and doubles as they are, texts shared (the variant's
    // must outlive the record), a non-null object referenced by the record (kObject | kOwned);
    // anything else a record of no value.
    [[nodiscard]] AttributeVariant toNewTaggedValue() const;
    // The order of two records: by kind first (the lower code first, the owner bit not counted),
    // then integers and doubles by value, texts of one width without regard to case with a null
    // text after any other, objects by CmObject::compare (one that is no CmObject, or null, after
    // any CmObject). Negative, 0 or positive.
    [[nodiscard]] static std::int32_t compareTaggedValues(
        const AttributeVariant& first, const AttributeVariant& second);

    // Against another variant: the equality and order above; against any other object: CmObject's.
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    // The attribute form; the set keeps copies of texts and a reference to the object, so it may
    // outlive the variant. True.
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Reads the attribute form back. False, the variant empty, when "type" is missing or is no type
    // word (a kind bit that is not one of the kinds, or several). A missing value gives 0, a null
    // text or a null object of the stored kind. Only content the variant made itself is owned.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    // Stores a kind and its value after clearing.
    void setText8(const char* text, bool owned);
    void setText16(const char16_t* text, bool owned);
    void setObjectPointer(CmObject* object, bool owned);

    std::uint16_t m_type = kEmpty;
    union Value {
        std::int64_t integer;
        double number;
        const char* text8;
        const char16_t* text16;
        CmObject* object;
    } m_value { 0 };
};
