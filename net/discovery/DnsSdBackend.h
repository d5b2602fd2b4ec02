#pragma once

#include "net/discovery/DnsSdOperation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace Net {

// DNS Service Discovery as the find-service manager uses it: register, browse, resolve, each an
// operation whose replies are polled (DnsSdOperation). Two back ends: the system's mDNS daemon
// (AvahiDnsSd) and one inside this process (InProcessDnsSd, for tests). Main thread only.
//
// Texts are 8-bit; registration types look like "_qadrot._tcp."; ports travel in network byte
// order; text records are the DNS-SD wire form (length-prefixed "key=value" items).
class DnsSdBackend {
public:
    static constexpr std::int32_t kNoError = 0;
    static constexpr std::int32_t kUnknown = -65537; // also: no daemon
    static constexpr std::int32_t kNoSuchName = -65538;
    static constexpr std::int32_t kBadParam = -65540;
    static constexpr std::int32_t kInvalid = -65549;
    static constexpr std::int32_t kTimeout = -65568;
    // Browse reply flag: the service appeared (without it, it went away).
    static constexpr std::uint32_t kFlagAdd = 0x2;

    struct Registration {
        const char* name = "";
        const char* registrationType = "";
        const char* domain = "";
        std::uint16_t portNetworkOrder = 0;
        std::span<const std::uint8_t> textRecord;
    };

    // error, the name the service was registered under (the daemon may rename it), type, domain.
    using RegisterReply
        = std::function<void(std::int32_t error, const char* name, const char* registrationType, const char* domain)>;
    // flags, interface index, error, service name, registration type, reply domain.
    using BrowseReply = std::function<void(std::uint32_t flags, std::uint32_t interfaceIndex, std::int32_t error,
        const char* name, const char* registrationType, const char* domain)>;
    // error, host target, port (network byte order), text record (borrowed for the call).
    using ResolveReply = std::function<void(std::int32_t error, const char* hostTarget, std::uint16_t portNetworkOrder,
        std::span<const std::uint8_t> textRecord)>;

    virtual ~DnsSdBackend() = default;

    // Each starts an operation into `started` and answers kNoError, or answers an error with
    // `started` left empty. Registration on this machine's host name, on every interface.
    [[nodiscard]] virtual std::int32_t registerService(
        const Registration& registration, RegisterReply reply, std::unique_ptr<DnsSdOperation>& started)
        = 0;
    [[nodiscard]] virtual std::int32_t browse(
        const char* registrationType, const char* domain, BrowseReply reply, std::unique_ptr<DnsSdOperation>& started)
        = 0;
    [[nodiscard]] virtual std::int32_t resolve(std::uint32_t interfaceIndex, const char* name,
        const char* registrationType, const char* domain, ResolveReply reply, std::unique_ptr<DnsSdOperation>& started)
        = 0;

    // The back end the process uses: the system's daemon unless another is installed. Borrowed.
    [[nodiscard]] static DnsSdBackend& current();
    // The system's daemon's back end: a process object made on first use and deleted at unload.
    // Borrowed.
    [[nodiscard]] static DnsSdBackend& system();
    // Installs a back end (borrowed; it must outlive its use), or the system's again for null.
    static void install(DnsSdBackend* backend);
};

} // namespace Net
