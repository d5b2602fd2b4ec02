/*
 * Forks, lets the child enter a new network namespace and run the check there, and reads the
 * result from its exit status. Only that status comes back: what the check changes in memory stays
 * in the child.
 */
#include "PrivateNetwork.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace NetTestSupport {

namespace {

// Must differ from 0 and 1, which carry the check's own answer.
constexpr int kNoNamespace = 77;
constexpr auto kBound = std::chrono::seconds(20);

} // namespace

PrivateNetworkOutcome runInPrivateNetwork(const std::function<bool()>& check)
{
    PrivateNetworkOutcome outcome;
    const pid_t child = ::fork();
    if (child == -1) {
        outcome.skipReason = std::string("fork failed: ") + std::strerror(errno);
        return outcome;
    }
    if (child == 0) {
        // _exit skips the exit handlers and the stream buffers the child copied from its parent.
        if (::unshare(CLONE_NEWNET) != 0)
            ::_exit(kNoNamespace);
        ::_exit(check() ? 0 : 1);
    }
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            // A check that hangs counts as run and not passed, so callers see a failure and not a
            // skip.
            outcome.ran = true;
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace) {
        outcome.skipReason = "the kernel refuses a network namespace here (unshare(CLONE_NEWNET) failed)";
        return outcome;
    }
    outcome.ran = true;
    // A child ended by a signal, as in a crash, has not exited normally and so fails.
    outcome.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

} // namespace NetTestSupport
