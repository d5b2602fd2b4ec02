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

// The same, kept in the int32 range.
[[nodiscard]] inline std::int32_t saturatedInt32(double value)
{
    const std::int64_t wide = saturatedInt64(value);
    if (wide > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (wide < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(wide);
}
