#pragma once

#include "attributes/FIntIDAttribute.h"
#include "objects/CmContainer.h"
#include "objects/Ownership.h"

#include <cstdint>

// Numbered values: FIntIDAttribute entries sorted by id (unsigned), created on the first addition
// and adopting their entries. Setting an id that exists changes that entry in place; add flags as
// for AttributeList.
//
// Threads: one at a time.
class IntIDAttributeList {
public:
    [[nodiscard]] bool exists() const { return m_entries != nullptr; }
    [[nodiscard]] std::int32_t count() const;
    // Borrowed; null outside the list.
    [[nodiscard]] FIntIDAttribute* at(std::int32_t index) const;
    [[nodiscard]] FIntIDAttribute* find(std::uint32_t id) const;

    bool setInt(std::uint32_t id, std::int64_t value, std::int32_t addFlags = 0);
    bool setFloat(std::uint32_t id, double value, std::int32_t addFlags = 0);
    bool setString(std::uint32_t id, const char* text, bool borrow, std::int32_t addFlags = 0);
    bool setWideString(std::uint32_t id, const char16_t* text, bool borrow, std::int32_t addFlags = 0);
    // A null object removes the entry of the id.
    bool setObject(std::uint32_t id, CmObject* object, Ownership ownership, std::int32_t addFlags = 0);
    bool remove(std::uint32_t id);
    void removeAll();

private:
    CmContainer& entries();
    template <typename Apply> bool setOrAdd(std::uint32_t id, std::int32_t addFlags, Apply apply);

    IPtr<CmContainer> m_entries;
};
