#pragma once

#include "platform/PlatformApi.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

// Facts about the machine and its user, asked of the system at each call (callers keep them).
// Texts are the system's bytes (UTF-8 on this system). Callable from any thread.

struct SystemVersion {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t bugFix = 0;
};

// The full name of the user the process runs as (the first field of the account's comment);
// empty when the account has none.
[[nodiscard]] PLATFORM_API std::string userFullName();
// The machine's host name as the system reports it (it may hold a domain after a "."); empty when
// the system cannot tell.
[[nodiscard]] PLATFORM_API std::string hostName();
// The hardware the system runs on ("x86_64"); empty when the system cannot tell.
[[nodiscard]] PLATFORM_API std::string machineName();
// What the operating system is ("Linux"); empty when the system cannot tell.
[[nodiscard]] PLATFORM_API std::string systemName();
// The operating system's release as three numbers; zeros when it cannot be told.
[[nodiscard]] PLATFORM_API SystemVersion systemVersion();

// The leading numbers of a release text: "6.1.0-18-amd64" gives 6, 1, 0; "5.10" gives 5, 10, 0.
// Numbers stop at the first character that is neither a digit nor a "." between numbers; a number
// too large for 32 bits, and every number after it, is 0.
[[nodiscard]] PLATFORM_API SystemVersion parseSystemRelease(std::string_view release);

} // namespace Platform
