#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// A calendar date read through an interface (CmDate serves it). Used by one thread at a time.
class IDate : public FUnknown {
public:
    static constexpr FUID iid { 0x4EB6B471, 0x20754DB3, 0xB0734209, 0xEC3F24C1 };
    // Characters of the buffer getText fills, terminator included.
    static constexpr std::int32_t kTextCapacity = 128;

    // Day 1-31, month 1-12 and year of the date; 0 for no date. kResultOk.
    [[nodiscard]] virtual ResultCode getDay(std::int32_t& day) = 0;
    [[nodiscard]] virtual ResultCode getMonth(std::uint32_t& month) = 0;
    [[nodiscard]] virtual ResultCode getYear(std::int32_t& year) = 0;
    // The date in the user's locale (style 1 medium, 2 long, any other short) into a buffer of
    // kTextCapacity characters, cut to fit. kResultOk.
    [[nodiscard]] virtual ResultCode getText(std::int32_t style, char16_t* buffer) = 0;

protected:
    ~IDate() = default;
};
