#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace HostTest {

// The stand-in host run as a child process: its arguments, text fed to its standard input, its
// standard output and error read together, and how it ended.
class HostProcess {
public:
    explicit HostProcess(const std::vector<std::string>& arguments);
    // The host started by a launcher: the launcher's words, then the host's path and arguments
    // (the launcher's first word is looked up in PATH).
    HostProcess(const std::vector<std::string>& launcher, const std::vector<std::string>& arguments);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    [[nodiscard]] bool started() const { return m_pid > 0; }
    void write(const std::string& text);
    void closeInput();
    // Reads until the output holds the text or the time passes; whether it does.
    [[nodiscard]] bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    void signal(int number);
    // Reads to the end and waits for the exit, at most for the time-out (then the child is killed
    // and the answer is -1). The exit status, or 128 + the signal that ended it.
    [[nodiscard]] int wait(std::chrono::milliseconds timeout);
    [[nodiscard]] const std::string& output() const { return m_output; }

private:
    // One poll and read; false at the end of output.
    bool readSome(int timeoutMs);

    int m_pid = -1;
    int m_input = -1;
    int m_output_fd = -1;
    std::string m_output;
};

// Runs the host to its end with the input: the exit status and the output.
struct HostRun {
    int status;
    std::string output;
};
[[nodiscard]] HostRun runHost(const std::vector<std::string>& arguments, const std::string& input = "");

} // namespace HostTest
