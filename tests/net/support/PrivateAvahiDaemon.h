#pragma once

#include "../../support/TemporaryFolder.h"
#include "ChildProcess.h"

#include <memory>
#include <string>

namespace NetTestSupport {

// The system bus address every DNS-SD user of this test process (the library under test, and the
// avahi tools the tests start) is pointed at: a socket of the process's own, never the machine's
// bus. Set once, before the first use of D-Bus, by the test environment.
[[nodiscard]] std::string privateSystemBusPath();
void pointSystemBusAtPrivatePath();

// An mDNS daemon of the test's own: a private dbus-daemon listening at privateSystemBusPath, and
// avahi-daemon in a new network namespace (only its own loopback interface, which nothing outside
// can reach) and a mount namespace with a private /run. Both end with the object, also when the
// test fails; the namespace goes with the daemon.
class PrivateAvahiDaemon {
public:
    PrivateAvahiDaemon();
    ~PrivateAvahiDaemon();
    PrivateAvahiDaemon(const PrivateAvahiDaemon&) = delete;
    PrivateAvahiDaemon& operator=(const PrivateAvahiDaemon&) = delete;

    // Starts both and waits (bounded) until the daemon answers on the bus. False with a reason;
    // namespacesRefused tells that the kernel forbids network namespaces here (a reason to skip).
    [[nodiscard]] bool start(std::string& failure, bool& namespacesRefused);

    // Ends the daemon (its services vanish), keeping the bus.
    void stopDaemon();

    // The daemon's process, whose network namespace programs may enter (nsenter -t PID -n) to
    // publish and browse beside it; -1 when it does not run.
    [[nodiscard]] int daemonPid() const { return m_daemon ? m_daemon->pid() : -1; }

private:
    TestSupport::TemporaryFolder m_folder;
    std::unique_ptr<ChildProcess> m_bus;
    std::unique_ptr<ChildProcess> m_daemon;
};

} // namespace NetTestSupport
