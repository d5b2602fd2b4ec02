#pragma once

#include "net/discovery/DnsSdBackend.h"

namespace Net {

// DNS-SD through the system's mDNS daemon, with the daemon's DNS-SD compatibility library (which
// reaches the daemon over the system D-Bus). Without a daemon every operation fails at once with
// kUnknown. Waits for replies are bounded by the callers' time-outs (DnsSdOperation).
class AvahiDnsSd : public DnsSdBackend {
public:
    AvahiDnsSd();

    [[nodiscard]] std::int32_t registerService(
        const Registration& registration, RegisterReply reply, std::unique_ptr<DnsSdOperation>& started) override;
    [[nodiscard]] std::int32_t browse(const char* registrationType, const char* domain, BrowseReply reply,
        std::unique_ptr<DnsSdOperation>& started) override;
    [[nodiscard]] std::int32_t resolve(std::uint32_t interfaceIndex, const char* name, const char* registrationType,
        const char* domain, ResolveReply reply, std::unique_ptr<DnsSdOperation>& started) override;
};

} // namespace Net
