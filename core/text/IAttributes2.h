#pragma once

#include "core/text/IAttributes.h"

#include <cstdint>

// The full attribute set interface: besides single values, lists of values under one name read
// one item at a time, byte blocks and the names of the entries. Results are kResultOk (done) or
// kResultFalse (not done) unless a count is named.
class IAttributes2 : public IAttributes {
public:
    static constexpr FUID iid = InterfaceIds::IAttributes2;

    // Appends the record's value to the list under the name (a list of the value's kind replaces
    // any other value there). An object that the record owns passes to the set.
    [[nodiscard]] virtual ResultCode appendValue(const char* name, AttributeVariant& value) = 0;
    // The item at the list's cursor, advancing it; kResultFalse at the end (the cursor goes back
    // to the start) or when the name holds no list.
    [[nodiscard]] virtual ResultCode nextValue(const char* name, AttributeVariant& value) = 0;
    // The number of items of the list under the name; 0 when it holds none.
    [[nodiscard]] virtual std::int32_t getListCount(const char* name) = 0;
    [[nodiscard]] virtual ResultCode rewindList(const char* name) = 0;
    // Rewinds every list, those of nested sets included.
    virtual ResultCode rewindAllLists() = 0;
    // Copy true stores a copy of the bytes; copy false refers to them (the caller keeps them alive
    // while the set refers to them).
    [[nodiscard]] virtual ResultCode setBinary(const char* name, const void* bytes, std::uint32_t sizeBytes, bool copy)
        = 0;
    // Copies exactly sizeBytes bytes when the name holds at least that many; kResultFalse, nothing
    // copied, otherwise.
    [[nodiscard]] virtual ResultCode getBinary(const char* name, void* destination, std::uint32_t sizeBytes) = 0;
    // The number of bytes under the name; 0 when it holds none.
    [[nodiscard]] virtual std::int32_t getBinarySize(const char* name) = 0;
    [[nodiscard]] virtual std::int32_t countAttributes() = 0;
    // The name of the entry at the index (borrowed from the set); null outside the entries.
    [[nodiscard]] virtual const char* getAttributeName(std::int32_t index) = 0;

protected:
    ~IAttributes2() = default;
};
