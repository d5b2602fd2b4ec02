#pragma once

#include "objects/IDate.h"

// A calendar date read and changed through an interface (CmDate serves it). Used by one thread at
// a time.
class IDateModifier : public IDate {
public:
    static constexpr FUID iid { 0x7B671324, 0x77274BAC, 0xB4784F83, 0xADA71F13 };

    // Today's local date. kResultOk.
    [[nodiscard]] virtual ResultCode setToday() = 0;
    // kResultOk when the date changed; kResultFalse, the date unchanged, when the new day, month or
    // year gives no date (31 April, 29 February in a common year, month 13).
    [[nodiscard]] virtual ResultCode setDay(std::int32_t day) = 0;
    [[nodiscard]] virtual ResultCode setMonth(std::int32_t month) = 0;
    [[nodiscard]] virtual ResultCode setYear(std::int32_t year) = 0;

protected:
    ~IDateModifier() = default;
};
