#pragma once

#include <cstdint>

// The measurement system of the user's locale: 0 U.S. customary units, 1 metric, -1 when there is
// no locale or it tells another system.
[[nodiscard]] std::int32_t getMeasurementSystem();

// The same from the locale's name of its system: "U.S." 0 and "Metric" 1, compared without regard
// to case; -1 for null or anything else.
[[nodiscard]] std::int32_t measurementSystemNamed(const char* name);
