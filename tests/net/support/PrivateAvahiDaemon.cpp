/*
 * Runs a dbus-daemon and an avahi-daemon as child processes, so that a test can publish and browse
 * without touching the machine's own services. The environment must first be pointed at the
 * private bus path; start then probes for namespaces, writes both configurations, starts the bus
 * and starts the daemon, waiting after each launch. The daemon's network is cut off, but the bus
 * socket is a file, so programs outside the namespace still reach it.
 */
#include "PrivateAvahiDaemon.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace NetTestSupport {

namespace {

using namespace std::chrono_literals;

// Applies to the bus and to the daemon separately, so a slow start can take twice this.
constexpr auto kStartBound = 15s;

// A failed open leaves the stream in its failed state, so the one check at the end covers it too.
bool writeFile(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream file(path);
    file << content;
    return static_cast<bool>(file);
}

std::string busConfiguration(const std::string& socketPath)
{
    // A system bus that lets its few private users do anything.
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=)"
        + socketPath + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";
}

constexpr const char* kDaemonConfiguration = R"([server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
[reflector]
enable-reflector=no
)";

// The condition is asked before the clock is read, so it is tried at least once even with a bound
// of zero.
template <typename Predicate> bool waitFor(Predicate done, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

} // namespace

std::string privateSystemBusPath()
{
    // The process id keeps test programs running side by side apart, while every call within one
    // process gives the same path.
    return (std::filesystem::temp_directory_path() / ("net-tests-bus-" + std::to_string(::getpid()))).string();
}

void pointSystemBusAtPrivatePath()
{
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + privateSystemBusPath()).c_str(), 1);
    ::setenv("AVAHI_COMPAT_NOWARN", "1", 1);
}

PrivateAvahiDaemon::PrivateAvahiDaemon() = default;

PrivateAvahiDaemon::~PrivateAvahiDaemon()
{
    // The daemon is a client of the bus, so it ends first. The error_code overload below keeps a
    // missing socket file from throwing out of the destructor.
    stopDaemon();
    m_bus.reset();
    std::error_code ignored;
    std::filesystem::remove(privateSystemBusPath(), ignored);
}

void PrivateAvahiDaemon::stopDaemon()
{
    m_daemon.reset();
}

bool PrivateAvahiDaemon::start(std::string& failure, bool& namespacesRefused)
{
    namespacesRefused = false;
    int status = -1;
    // A harmless command tries the namespaces alone, so a refusal is told apart from a daemon that
    // fails later.
    static_cast<void>(ChildProcess::run({ "unshare", "-n", "-m", "true" }, 10s, &status)); // status tells
    if (status != 0) {
        namespacesRefused = true;
        failure = "the kernel refuses network and mount namespaces here (unshare -n -m failed)";
        return false;
    }
    const auto folder = m_folder.path();
    const std::string busPath = privateSystemBusPath();
    std::error_code ignored;
    // The wait below takes the existence of this path as the sign that the bus is up, so a
    // leftover file would end it too early.
    std::filesystem::remove(busPath, ignored);
    if (folder.empty() || !writeFile(folder / "bus.conf", busConfiguration(busPath))
        || !writeFile(folder / "avahi-daemon.conf", kDaemonConfiguration)) {
        failure = "cannot write the configuration files";
        return false;
    }
    m_bus = std::make_unique<ChildProcess>(std::vector<std::string> {
        "dbus-daemon", "--config-file=" + (folder / "bus.conf").string(), "--nofork", "--nopidfile" });
    if (!m_bus->isStarted() || !waitFor([&] { return std::filesystem::exists(busPath); }, kStartBound)) {
        failure = "dbus-daemon did not start";
        return false;
    }
    // A new network namespace starts with its loopback interface down. The tmpfs hides the
    // machine's /run from the daemon only, and exec replaces the shell, so the child's process id
    // is the daemon's own.
    const std::string script = "ip link set lo up && ip link set lo multicast on && mount -t tmpfs tmpfs /run"
                               " && mkdir /run/avahi-daemon && exec avahi-daemon -f "
        + (folder / "avahi-daemon.conf").string() + " --no-drop-root --no-chroot --no-rlimits";
    m_daemon = std::make_unique<ChildProcess>(std::vector<std::string> { "unshare", "-n", "-m", "sh", "-c", script });
    const bool answering = m_daemon->isStarted()
        && waitFor(
            [] {
                // Nothing needs to be found: the browse ends with status 0 once the daemon has
                // answered over the bus.
                int browseStatus = -1;
                static_cast<void>(ChildProcess::run({ "avahi-browse", "-pt", "_nothing._tcp" }, 5s, &browseStatus));
                return browseStatus == 0;
            },
            kStartBound);
    if (!answering) {
        failure = "avahi-daemon did not answer on the private bus";
        return false;
    }
    return true;
}

} // namespace NetTestSupport
