#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// A list of interface pointers handed between components and the host (UHostList serves it; the
// class registry makes an empty one by this ID). The list holds one reference to each element.
// Used by one thread at a time.
class IList : public FUnknown {
public:
    static constexpr FUID iid { 0x8E8562D8, 0x67F54576, 0x817561CF, 0xC2B134E3 };

    [[nodiscard]] virtual std::int32_t count() const = 0;
    // The element, borrowed; null outside 0 to count - 1.
    [[nodiscard]] virtual FUnknown* at(std::int32_t index) const = 0;
    // Appends the element with a reference of the list's; null is ignored.
    virtual void add(FUnknown* element) = 0;
    // Removes the first occurrence of that pointer and releases the list's reference; nothing when
    // it is not there.
    virtual void remove(FUnknown* element) = 0;

protected:
    ~IList() = default;
};
