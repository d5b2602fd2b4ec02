#pragma once

#include "core/text/String.h"

#include <cstdint>

// Who the user is and what the machine and its system are, found once per process. Texts are
// 16-bit; a text the system cannot tell is empty, a version it cannot tell is zeros.
// Threads: made on first use, safely from any thread; read-only afterwards.
class SystemInfoStrings {
public:
    // The family of systems this build serves; the only one it knows.
    static constexpr std::int32_t kUnixSystem = 1;

    [[nodiscard]] static const SystemInfoStrings& instance();

    // Asks the system now.
    SystemInfoStrings();
    SystemInfoStrings(const SystemInfoStrings&) = delete;
    SystemInfoStrings& operator=(const SystemInfoStrings&) = delete;

    // The user's full name.
    String userName;
    // The host name as the system reports it; it may hold a domain after a ".".
    String hostName;
    // The hardware ("x86_64").
    String machineModel;
    // What the operating system is ("Linux").
    String systemName;
    std::int32_t systemKind = kUnixSystem;
    std::int32_t majorVersion = 0;
    std::int32_t minorVersion = 0;
    std::int32_t bugFixVersion = 0;
};
