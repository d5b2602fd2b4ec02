/*
 * Starts a program with posix_spawnp and gathers its standard output through a non-blocking pipe
 * into m_output. The output is drained whenever the caller asks for it and while it waits for the
 * exit. A positive m_pid implies an open output pipe, and m_reaped records that waitpid has
 * collected the child, after which the process ID must not be signalled or waited for again.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace NetTestSupport {

namespace {

constexpr std::chrono::milliseconds kPollStep { 10 };
constexpr std::chrono::milliseconds kTermGrace { 2000 };

} // namespace

ChildProcess::ChildProcess(std::vector<std::string> arguments, std::string input)
{
    int output[2];
    int inputPipe[2] = { -1, -1 };
    if (::pipe2(output, O_CLOEXEC) != 0)
        return;
    if (!input.empty() && ::pipe2(inputPipe, O_CLOEXEC) != 0)
        inputPipe[0] = inputPipe[1] = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputPipe[0] != -1)
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicated descriptors lose the close-on-exec flag, so the child keeps its standard
    // streams and none of the pipe ends themselves.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    m_outputPipe = output[0];
    ::fcntl(m_outputPipe, F_SETFL, O_NONBLOCK);
    if (inputPipe[0] != -1) {
        ::close(inputPipe[0]);
        if (m_pid > 0)
            static_cast<void>(::write(inputPipe[1], input.data(), input.size())); // small texts fit the pipe
        ::close(inputPipe[1]);
    }
}

ChildProcess::~ChildProcess()
{
    stop();
    if (m_outputPipe != -1)
        ::close(m_outputPipe);
}

void ChildProcess::drain()
{
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(m_outputPipe, buffer, sizeof buffer);
        // Ends both at the end of the output and when nothing waits, where the non-blocking read
        // gives -1.
        if (count <= 0)
            return;
        m_output.append(buffer, static_cast<std::size_t>(count));
    }
}

const std::string& ChildProcess::output()
{
    if (m_outputPipe != -1)
        drain();
    return m_output;
}

int ChildProcess::waitForExit(std::chrono::milliseconds bound)
{
    if (m_pid <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!m_reaped) {
        // Emptying the pipe on each round keeps a talkative child from blocking on a full pipe and
        // never exiting.
        drain();
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_reaped = true;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(kPollStep);
    }
    // Fetches what the child wrote between the last drain and its exit.
    drain();
    return m_status;
}

void ChildProcess::stop()
{
    if (m_pid <= 0 || m_reaped)
        return;
    ::kill(m_pid, SIGTERM);
    // A -1 can also mean that the child died from the signal and was collected; m_reaped tells the
    // two apart.
    if (waitForExit(kTermGrace) == -1 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_reaped = true;
    }
}

std::string ChildProcess::run(std::vector<std::string> arguments, std::chrono::milliseconds bound, int* exitStatus)
{
    ChildProcess child(std::move(arguments));
    const int status = child.waitForExit(bound);
    if (exitStatus)
        *exitStatus = status;
    // The output is copied before the destructor stops a child that outlived the bound.
    return child.output();
}

} // namespace NetTestSupport
