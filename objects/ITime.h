#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// A time read through an interface (CmTime serves it). Used by one thread at a time.
class ITime : public FUnknown {
public:
    static constexpr FUID iid { 0xAB108A08, 0x4C06492A, 0xB99ED679, 0x43466024 };

    // The local clock's hour, minute and second. kResultOk.
    [[nodiscard]] virtual ResultCode getHour(std::int32_t& hour) = 0;
    [[nodiscard]] virtual ResultCode getMinute(std::int32_t& minute) = 0;
    [[nodiscard]] virtual ResultCode getSecond(std::int32_t& second) = 0;
    // Becomes the local time of day now, without date. kResultOk.
    [[nodiscard]] virtual ResultCode setCurrentTimeOfDay() = 0;
    // Sets the given date object, which must be a CmDate, to the local date of the time; the time
    // keeps no reference to it. kInvalidArgument, nothing changed, for null or another object.
    [[nodiscard]] virtual ResultCode getDate(FUnknown* date) = 0;

protected:
    ~ITime() = default;
};
