#pragma once

#include <cstdint>

namespace Platform {

// A calendar date in the proleptic Gregorian calendar and a time of day, as a clock shows them; no
// time zone attached. Months 1-12, days 1-31, hours 0-23. A plain value.
struct CivilTime {
    std::int32_t year = 1970;
    std::int32_t month = 1;
    std::int32_t day = 1;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;

    friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

} // namespace Platform
