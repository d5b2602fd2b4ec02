#pragma once

#include "objects/CmObject.h"

#include <cstdint>

class CmString;

// One typed value with the flag word that says what it is, who owns it, and how its entry takes
// part in copying and archiving. The kind is the flag word masked with kKindMask: kInt (int64),
// kObject (a CmObject), kFloat (double), kText (8-bit or, with kWide, UTF-16 text), kUnknown (an
// interface pointer) or kPointer (a raw pointer nothing owns or archives).
//
// Ownership: an object or interface with kShared or kAdopted holds one reference, released when
// the value is replaced, cleared or destroyed; without either bit it is borrowed. Text without
// kShared is an owned CmString; with kShared it is the caller's borrowed pointer, never freed.
// The entry marks (kEntryMarks) survive every setter.
//
// Binary record: uint16 flag word, then the payload (an object record for objects and owned text,
// the component record for interfaces, int64, double). Reading normalises the flag word so that
// what was read is always owned by the value: a stream can never make it borrow or free a pointer.
//
// Threads: one at a time.
class FAttributeValue : public CmObject {
    DECLARE_CMOBJECT_CLASS(FAttributeValue, CmObject, "FAttributeValue")

    static constexpr std::uint16_t kInt = 0x0001;
    static constexpr std::uint16_t kObject = 0x0002;
    static constexpr std::uint16_t kFloat = 0x0004;
    static constexpr std::uint16_t kText = 0x0008;
    // Object or interface: a reference of the value's own. Text: borrowed.
    static constexpr std::uint16_t kShared = 0x0010;
    // Object or interface: the caller's reference taken over.
    static constexpr std::uint16_t kAdopted = 0x0020;
    static constexpr std::uint16_t kNotArchived = 0x0040;
    static constexpr std::uint16_t kNotCopied = 0x0080;
    static constexpr std::uint16_t kUnknown = 0x0100;
    static constexpr std::uint16_t kPointer = 0x0200;
    static constexpr std::uint16_t kWide = 0x0400;
    // An object written without back-reference sharing.
    static constexpr std::uint16_t kUnshared = 0x0800;
    static constexpr std::uint16_t kKindMask = 0x030F;
    static constexpr std::uint16_t kEntryMarks = kNotArchived | kNotCopied | kUnshared;
    static constexpr std::uint16_t kOwnershipBits = kShared | kAdopted;

    FAttributeValue() = default;
    // The copy rule: adopted objects are cloned, shared ones shared, borrowed pointers copied;
    // adopted interfaces are copied through ICopyable when they offer it, else shared; owned text
    // is copied, borrowed text stays borrowed; the entry marks are copied.
    explicit FAttributeValue(const FAttributeValue& other);
    FAttributeValue& operator=(const FAttributeValue&) = delete;
    ~FAttributeValue() override;

    [[nodiscard]] std::uint16_t getFlags() const { return m_flags; }
    [[nodiscard]] std::uint16_t getKind() const { return m_flags & kKindMask; }
    // Sets the entry marks (kEntryMarks bits only); the value stays.
    void setMarks(std::uint16_t marks);

    void setInt(std::int64_t value);
    void setFloat(double value);
    // Borrow false: an owned copy. Borrow true: the caller's pointer, kept alive by the caller.
    void setString(const char* text, bool borrow);
    void setWideString(const char16_t* text, bool borrow);
    // Ownership bits: 0 (borrowed), kShared (a reference added) or kAdopted (the caller's taken
    // over). Storing the object the value already holds changes nothing.
    void setObject(CmObject* object, std::uint16_t ownership);
    void setUnknown(FUnknown* unknown, std::uint16_t ownership);
    void setPointer(void* pointer);
    // Releases the value; the flag word stays.
    void clear();
    // A borrowed text becomes an owned copy of the same width.
    void makeTextOwned();

    [[nodiscard]] bool isWideString() const;
    // The text in the asked width: owned text and CmString objects convert themselves; a borrowed
    // text of the other width first becomes an owned copy. Null for other kinds. The pointer
    // belongs to the value.
    [[nodiscard]] const char* getString();
    [[nodiscard]] const char16_t* getWideString();
    // int64 as is; text gives its first decimal integer (0 without one); 0 otherwise.
    [[nodiscard]] std::int64_t getInt() const;
    // double as is; text gives its first number (0.0 without one); 0.0 otherwise.
    [[nodiscard]] double getFloat() const;
    // Borrowed; null for other kinds.
    [[nodiscard]] void* getPointer() const;
    [[nodiscard]] CmObject* getObject() const;
    [[nodiscard]] FUnknown* getUnknown() const;
    // The owned text object, or a CmString object value; null otherwise. Borrowed.
    [[nodiscard]] CmString* getStringObject() const;
    // The borrowed text pointer as stored (kText with kShared); null otherwise.
    [[nodiscard]] const void* getBorrowedText() const;

    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    // Reads the value's record after its key.
    [[nodiscard]] bool readValue(IObjectArchive& archive);
    [[nodiscard]] bool writeValue(IObjectArchive& archive) const;

private:
    void releaseValue();
    // Releases the old value and sets the kind, keeping the entry marks.
    void replace(std::uint16_t kindAndOwnership);
    void copyValueOf(const FAttributeValue& other);

    union {
        std::int64_t m_int = 0;
        double m_float;
        void* m_pointer;
    };
    std::uint16_t m_flags = 0;
};
