#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace NetTestSupport {

// A program the test starts (nc, dbus-daemon, avahi-daemon, avahi-browse...), found on PATH, with
// the test's environment. Its standard output goes to a pipe the test reads; standard input is
// the given text (then closed) or /dev/null. The destructor ends it (SIGTERM, then SIGKILL after a
// bound) and reaps it, so a failing test leaves nothing running.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> arguments, std::string input = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] bool isStarted() const { return m_pid > 0; }
    // The process ID; -1 when it did not start.
    [[nodiscard]] int pid() const { return m_pid; }
    // Waits at most the bound for the end: the exit status, or -1 when it is still running (or
    // ended by a signal).
    [[nodiscard]] int waitForExit(std::chrono::milliseconds bound);
    // What it wrote so far (reads what is waiting, without blocking).
    [[nodiscard]] const std::string& output();
    // Ends it now (SIGTERM, then SIGKILL) and reaps it.
    void stop();

    // Runs the program to its end (at most the bound, then it is stopped): its output.
    [[nodiscard]] static std::string run(
        std::vector<std::string> arguments, std::chrono::milliseconds bound, int* exitStatus = nullptr);

private:
    void drain();

    int m_pid = -1;
    int m_outputPipe = -1;
    std::string m_output;
    bool m_reaped = false;
    int m_status = -1;
};

} // namespace NetTestSupport
