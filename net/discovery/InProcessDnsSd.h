#pragma once

#include "net/discovery/DnsSdBackend.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Net {

class InProcessOperation;

// DNS-SD inside this process, for tests: what one party registers the others browse for and
// resolve, with the replies queued and polled as a daemon's are (one descriptor per operation).
// Registrations keep their exact wire form for inspection. A name already taken for the type and
// domain is registered as "name (2)", "name (3)" and so on. An empty domain means "local."; the
// host of every service is the host name set here ("inprocess.local." unless changed).
//
// Main thread only. The back end must outlive its operations' use; destroying it detaches them.
class InProcessDnsSd : public DnsSdBackend {
public:
    struct Published {
        std::string name;
        std::string registrationType;
        std::string domain;
        std::uint16_t portNetworkOrder = 0;
        std::vector<std::uint8_t> textRecord;
    };

    InProcessDnsSd() = default;
    ~InProcessDnsSd() override;
    InProcessDnsSd(const InProcessDnsSd&) = delete;
    InProcessDnsSd& operator=(const InProcessDnsSd&) = delete;

    // The services registered now, in order of registration.
    [[nodiscard]] std::vector<Published> getPublished() const;
    void setHostName(std::string hostName) { m_hostName = std::move(hostName); }
    // Off: every new operation fails with kUnknown, as without a daemon.
    void setAvailable(bool available) { m_available = available; }

    [[nodiscard]] std::int32_t registerService(
        const Registration& registration, RegisterReply reply, std::unique_ptr<DnsSdOperation>& started) override;
    [[nodiscard]] std::int32_t browse(const char* registrationType, const char* domain, BrowseReply reply,
        std::unique_ptr<DnsSdOperation>& started) override;
    [[nodiscard]] std::int32_t resolve(std::uint32_t interfaceIndex, const char* name, const char* registrationType,
        const char* domain, ResolveReply reply, std::unique_ptr<DnsSdOperation>& started) override;

private:
    friend class InProcessOperation;

    struct Service {
        Published published;
        InProcessOperation* owner;
    };
    struct Browse {
        std::string registrationType;
        std::string domain;
        BrowseReply reply;
        InProcessOperation* owner;
    };

    [[nodiscard]] std::string uniqueName(
        const std::string& name, const std::string& type, const std::string& domain) const;
    void announce(const Service& service, std::uint32_t flags);
    void forget(InProcessOperation* operation);

    std::vector<Service> m_services;
    std::vector<Browse> m_browses;
    std::vector<InProcessOperation*> m_operations;
    std::string m_hostName = "inprocess.local.";
    bool m_available = true;
};

} // namespace Net
