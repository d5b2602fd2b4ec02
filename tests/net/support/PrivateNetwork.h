#pragma once

#include <functional>
#include <string>

namespace NetTestSupport {

// Runs the check in a child process inside a network namespace of its own, with nothing but a
// loopback interface that is down: no packet of it can leave the machine. The outcome, or the
// reason it could not run (kernel without namespaces for this user), which callers turn into a
// skip.
struct PrivateNetworkOutcome {
    bool ran = false;
    bool passed = false;
    std::string skipReason;
};

[[nodiscard]] PrivateNetworkOutcome runInPrivateNetwork(const std::function<bool()>& check);

} // namespace NetTestSupport
