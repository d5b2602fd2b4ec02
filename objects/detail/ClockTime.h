#pragma once

#include "platform/CivilTime.h"

#include <cstdint>

namespace Objects::detail {

// The date and time of day that a count of seconds since 1901-01-01 00:00 stands for, read on
// one clock (no zone, no shift). The count is not negative.
[[nodiscard]] Platform::CivilTime toCivilTime(std::int64_t secondsSince1901);

} // namespace Objects::detail
