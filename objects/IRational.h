#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// A fraction read and set through an interface (CmRational serves it, and the class registry
// makes one 0/1 by this ID). Used by one thread at a time.
class IRational : public FUnknown {
public:
    static constexpr FUID iid { 0x94F7B7B9, 0x6A4B4DC6, 0xBB2BEF48, 0x7D9EEF7D };

    virtual void set(std::int64_t numerator, std::int64_t denominator) = 0;
    [[nodiscard]] virtual std::int64_t getNumerator() const = 0;
    [[nodiscard]] virtual std::int64_t getDenominator() const = 0;

protected:
    ~IRational() = default;
};
