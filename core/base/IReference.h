#pragma once

#include <cstdint>

namespace Core {

// The root of the small service interfaces that are reference counted without an interface
// query. addRef and release are safe from any thread; the counts they return may already be stale.
class IReference {
public:
    virtual ~IReference() = default;
    virtual std::uint32_t addRef() = 0;
    // The last release deletes the object.
    virtual std::uint32_t release() = 0;
};

} // namespace Core
