#pragma once

#include "attributes/IAttributeList.h"

#include <cstdint>

class CmObject;

// A name-sorted list of named values as components see it. Names are 8-bit; texts are UTF-16.
// Returned pointers are borrowed: valid while the entry keeps its value. Creating this ID through
// the class registry gives a new, empty list.
class IAttributeList2 : public IAttributeList {
public:
    static constexpr FUID iid { 0xDA76D0E4, 0x50CA4F1F, 0xB5CF917F, 0xC146583D };

    virtual bool setInt(const char* name, std::int64_t value) = 0;
    // 0 when absent; text is parsed, doubles read as 0.
    [[nodiscard]] virtual std::int64_t getInt(const char* name) = 0;
    // False when absent.
    [[nodiscard]] virtual bool getIntValue(const char* name, std::int64_t& value) = 0;
    virtual bool setFloat(const char* name, double value) = 0;
    [[nodiscard]] virtual double getFloat(const char* name) = 0;
    [[nodiscard]] virtual bool getFloatValue(const char* name, double& value) = 0;
    // Stores a copy.
    virtual bool setString(const char* name, const char16_t* text) = 0;
    // Null when absent or not text.
    [[nodiscard]] virtual const char16_t* getString(const char* name) = 0;
    [[nodiscard]] virtual bool contains(const char* name) = 0;
    // False when absent.
    virtual bool remove(const char* name) = 0;
    [[nodiscard]] virtual bool isEmpty() = 0;
    // Sets every integer, double and text of this list in the target, in list order; other kinds
    // are passed over. The number of entries of this list.
    virtual std::int32_t copyTo(IAttributeList2* target) = 0;
    // Stores a copy of the bytes; false, nothing changed, for a null name or bytes or size 0.
    virtual bool setBinary(const char* name, const void* bytes, std::uint32_t sizeBytes) = 0;
    // The bytes of a byte value; false when the name holds none or an argument is null.
    [[nodiscard]] virtual bool getBinary(const char* name, const void** bytes, std::uint32_t* sizeBytes) = 0;
    // The bytes when the name holds at least minimumBytes of them; null otherwise.
    [[nodiscard]] virtual const void* getBinaryPointer(const char* name, std::uint32_t minimumBytes) = 0;
    // Null removes the entry. A library object is stored without a reference (the caller keeps it
    // alive); any other component is wrapped, and the call takes over the caller's reference.
    virtual bool setObject(const char* name, FUnknown* object) = 0;
    // The library object, borrowed; null when the name holds none.
    [[nodiscard]] virtual CmObject* getObject(const char* name) = 0;

protected:
    ~IAttributeList2() = default;
};
