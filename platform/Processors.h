#pragma once

#include "platform/PlatformApi.h"

#include <cstdint>

namespace Platform {

// The machine's processors as the system reports them; 0 for a count it does not answer.
struct ProcessorCounts {
    std::int32_t configured = 0; // processors the machine has
    std::int32_t online = 0; // processors available to run threads now
};

// Asks the system each time (sysconf). Callable from any thread.
[[nodiscard]] PLATFORM_API ProcessorCounts getProcessorCounts();

} // namespace Platform
