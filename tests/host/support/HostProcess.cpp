/*
 * Runs the host as a child over two pipes, one to its standard input and one from its standard
 * output and error. Callers write text, then wait for some output or for the exit; both waits pull
 * output through readSome() into m_output. A descriptor or process ID of -1 means there is none,
 * and the methods then do nothing or report failure, which also covers a constructor that returned
 * early.
 */
#include "tests/host/support/HostProcess.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace HostTest {

HostProcess::HostProcess(const std::vector<std::string>& arguments)
    : HostProcess(std::vector<std::string> {}, arguments)
{ }

HostProcess::HostProcess(const std::vector<std::string>& launcher, const std::vector<std::string>& arguments)
{
    int input[2];
    int output[2];
    // Close-on-exec drops the original pipe ends when the host starts, while the copies dup2()
    // makes on descriptors 0 to 2 stay open. It also keeps children started later from holding an
    // end open and hiding the end of input or output.
    if (::pipe2(input, O_CLOEXEC) != 0)
        return;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    std::vector<char*> argv;
    std::vector<std::string> copies = launcher;
    copies.emplace_back(VUX_HOST_PATH);
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    // The pointers refer into the strings of copies, so they are taken only after the last
    // insertion, which could have moved those strings.
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    m_pid = ::fork();
    // If the program can't be run, the child leaves with 127 without running the test's exit
    // handlers. started() is still true then; wait() reports the 127.
    if (m_pid == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    m_output_fd = output[0];
    ::signal(SIGPIPE, SIG_IGN);
}

HostProcess::~HostProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    closeInput();
    if (m_output_fd >= 0)
        ::close(m_output_fd);
}

void HostProcess::write(const std::string& text)
{
    if (m_input >= 0)
        static_cast<void>(::write(m_input, text.data(), text.size()) == ssize_t(text.size()));
}

void HostProcess::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

bool HostProcess::readSome(int timeoutMs)
{
    if (m_output_fd < 0)
        return false;
    pollfd ready { m_output_fd, POLLIN, 0 };
    if (::poll(&ready, 1, timeoutMs) <= 0)
        return true;
    char buffer[4096];
    const ssize_t got = ::read(m_output_fd, buffer, sizeof buffer);
    if (got <= 0) {
        ::close(m_output_fd);
        m_output_fd = -1;
        return false;
    }
    m_output.append(buffer, std::size_t(got));
    return true;
}

bool HostProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        if (!readSome(20))
            break;
    return m_output.find(text) != std::string::npos;
}

void HostProcess::signal(int number)
{
    if (m_pid > 0)
        ::kill(m_pid, number);
}

int HostProcess::wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Output is drained before the exit is awaited, since a host blocked on a full pipe would
    // never end. Both loops share one deadline.
    while (std::chrono::steady_clock::now() < deadline && readSome(20)) { }
    while (m_pid > 0 && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // The ID is forgotten once the child is reaped, so that signal() and the destructor
            // can't hit another process that got the same number.
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        ::usleep(10000);
    }
    return -1;
}

HostRun runHost(const std::vector<std::string>& arguments, const std::string& input)
{
    HostProcess host(arguments);
    host.write(input);
    host.closeInput();
    const int status = host.wait(std::chrono::seconds(60));
    return { status, host.output() };
}

} // namespace HostTest
