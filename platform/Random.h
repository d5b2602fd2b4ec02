#pragma once

#include "platform/PlatformApi.h"

#include <cstddef>

namespace Platform {

// Fills the buffer with bytes from the kernel's random generator (getrandom). Callable from any
// thread. False when the kernel gives fewer bytes than asked; the buffer's content is then
// unspecified.
[[nodiscard]] PLATFORM_API bool fillRandomBytes(void* buffer, std::size_t sizeBytes);

} // namespace Platform
