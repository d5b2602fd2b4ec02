#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Truncation of a double toward zero that never leaves the int64 range: NaN gives 0, anything
// beyond an end that end.
[[nodiscard]] inline std::int64_t saturatedInt64(double value)
{
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isnan(value))
        return 0;
    if (value >= kTwoTo63)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -kTwoTo63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}
