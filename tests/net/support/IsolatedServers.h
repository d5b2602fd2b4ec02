#pragma once

#include "net/discovery/DnsSdBackend.h"
#include "net/discovery/InProcessDnsSd.h"
#include "net/discovery/NNetworkServiceDescription.h"
#include "net/streams/NStream.h"
#include "services/MainThreadPass.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <chrono>
#include <functional>
#include <thread>

namespace NetTestSupport {

// For its life, servers publish through an in-process DNS-SD stand-in (the next find-service
// manager is made over it) and no name look-ups leave the machine. Declare it before the servers
// of a fixture, so that it outlives them.
class IsolatedServers {
public:
    IsolatedServers()
        : m_reverseLookup(NStream::isReverseLookupAllowed())
    {
        NStream::setReverseLookupAllowed(false);
        Net::DnsSdBackend::install(&m_dnsSd);
        static_cast<void>(NNetworkServiceDescription::releaseFindServiceManager());
    }
    ~IsolatedServers()
    {
        static_cast<void>(NNetworkServiceDescription::releaseFindServiceManager());
        Net::DnsSdBackend::install(nullptr);
        NStream::setReverseLookupAllowed(m_reverseLookup);
    }
    IsolatedServers(const IsolatedServers&) = delete;
    IsolatedServers& operator=(const IsolatedServers&) = delete;

    [[nodiscard]] Net::InProcessDnsSd& dnsSd() { return m_dnsSd; }
    [[nodiscard]] const Net::InProcessDnsSd& dnsSd() const { return m_dnsSd; }

private:
    bool m_reverseLookup;
    Net::InProcessDnsSd m_dnsSd;
};

// Delivers posted messages, as the main thread's timer does, until the condition holds or the
// bound has passed; the condition's last answer.
inline bool pumpMessagesUntil(
    const std::function<bool()>& condition, std::chrono::milliseconds bound = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        Services::runMainThreadPass();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

} // namespace NetTestSupport
