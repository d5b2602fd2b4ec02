#pragma once

#include <cstdint>
#include <limits>

namespace Files::detail {

// value + offset, held at the int64 limits instead of overflowing: stream positions computed
// from a caller's offset never wrap.
[[nodiscard]] inline std::int64_t saturatingAdd(std::int64_t value, std::int64_t offset)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(value, offset, &sum))
        return offset < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return sum;
}

} // namespace Files::detail
