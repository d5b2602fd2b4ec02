#pragma once

#include "objects/IAttributeSet.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// The attribute names value objects store themselves under, and the int32 reading they share.
namespace Services::detail::ValueAttributes {

inline constexpr const char* kValue = "Value";
inline constexpr const char* kMin = "Min";
inline constexpr const char* kMax = "Max";

// The named integer, saturated into the int32 range; false, number untouched, when absent.
[[nodiscard]] inline bool readInt32(IAttributeSet& attributes, const char* name, std::int32_t& number)
{
    std::int64_t wide = 0;
    if (!attributes.getInt(name, wide))
        return false;
    number = std::int32_t(std::clamp<std::int64_t>(
        wide, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    return true;
}

} // namespace Services::detail::ValueAttributes
