#pragma once

#include "core/base/FUID.h"
#include "core/base/Result.h"

#include <cstdint>

// The root interface of every component: interface query by 16-byte ID and reference counting.
//
// queryInterface: when the object answers the ID it adds one reference for the caller, stores the
// interface pointer in *object and returns kResultOk; otherwise it stores null and returns
// kNoInterface. Every interface pointer of one object leads to one reference count.
// addRef and release are safe from any thread; the counts they return may already be stale.
class FUnknown {
public:
    static constexpr FUID iid { 0x00000000, 0x00000000, 0xC0000000, 0x00000046 };

    [[nodiscard]] virtual ResultCode queryInterface(const TUID& iid, void** object) = 0;
    // The count after the increment.
    virtual std::uint32_t addRef() = 0;
    // The count after the decrement; 0 when the object was deleted.
    virtual std::uint32_t release() = 0;

protected:
    // Objects are destroyed through release, never through an interface pointer.
    ~FUnknown() = default;
};
