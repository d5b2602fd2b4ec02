#pragma once

#include "core/base/FUnknown.h"

// The time of a host time value (a position, a length): answered by host values that stand for a
// time, beside their value interfaces. The time is in the value's own unit; its range is the
// value's float range.
class IHostTime : public FUnknown {
public:
    static constexpr FUID iid { 0x938CFD58, 0x08664BEB, 0xAA5809F3, 0x9B4D4596 };

    // 1: sets the time; with notify, the value's change receiver is told.
    virtual void setTime(bool notify, double time) = 0;
    // 2: the time.
    [[nodiscard]] virtual double getTime() = 0;

protected:
    ~IHostTime() = default;
};
