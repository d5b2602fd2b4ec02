#pragma once

#include "core/base/FUnknown.h"
#include "objects/HostInterfaceIds.h"

#include <cstdint>

// A list of texts filled and read through an interface (the list values offer it). Texts are
// UTF-16 and copied in. Indexes count from 0.
class IStringList : public FUnknown {
public:
    static constexpr FUID iid = HostInterfaceIds::IStringList;

    virtual void addString(const char16_t* text) = 0;
    // The texts of a null-terminated array, in order; null adds nothing.
    virtual void addStrings(const char16_t* const* texts) = 0;
    // False for an index outside the list.
    virtual bool setString(std::int32_t index, const char16_t* text) = 0;
    // The list's own text (valid while it stays in the list), or null outside the list.
    [[nodiscard]] virtual const char16_t* getString(std::int32_t index) = 0;
    virtual void removeAll() = 0;
    // False when there is no text at the index.
    virtual bool removeAt(std::int32_t index) = 0;
    [[nodiscard]] virtual std::int32_t getCount() const = 0;
    // Case-sensitive.
    [[nodiscard]] virtual bool contains(const char16_t* text) const = 0;

protected:
    ~IStringList() = default;
};
