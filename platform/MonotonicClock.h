#pragma once

#include "platform/PlatformApi.h"

#include <cstdint>

namespace Platform {

// Milliseconds since an unspecified start (the system's boot), from the monotonic clock:
// never jumps with wall-clock changes. Callable from any thread.
PLATFORM_API std::uint64_t monotonicMs();

} // namespace Platform
